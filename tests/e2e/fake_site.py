#!/usr/bin/env python3
"""A loopback stand-in for the game's site, for the end-to-end tests.

Listens on 127.0.0.1 at a free port, writes the port to the file named by
the first argument, then answers every request: the paths it knows with a
small record, the game manifest only after a long wait (so a game-update
check is still running while a test acts), everything else with 404. Each
request's path is appended to the file named by the second argument.
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

NEWS = [{
    "id": 1, "slug": "harbor-opens", "title": "The harbor opens", "excerpt": "Ships are in.",
    "category": "Server news", "image": None, "published_at": "2026-12-01T10:00:00Z",
}]
REALMS = [{"id": 1, "name": "Tidewell", "host": "127.0.0.1", "port": 7000, "online": True, "population": 12}]


class Site(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        path = self.path.split("?", 1)[0]
        if path == "/api/launcher/manifest":
            time.sleep(60)
        body = {"/api/news": NEWS, "/api/realms": REALMS, "/api/launcher/patch-notes": []}.get(path)
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Site)
    server.daemon_threads = True
    with open(sys.argv[1], "w", encoding="utf-8") as port_file:
        port_file.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
