#!/usr/bin/env python3
"""The demo's stand-in for the Runeharbor Online site, on the loopback only.

    site.py GAME_BUILD COVERS PORT_FILE [--rate BYTES_PER_SECOND] [--log FILE]

Serves the site's JSON API for the launcher from 127.0.0.1 at a free port,
written to PORT_FILE once the server listens:

    /api/realms                           three realms
    /api/news?limit=N                     up to N of five stories
    /api/launcher/patch-notes?limit=N     up to N of two release notes
    /api/launcher/manifest?channel=...    the manifest of the game build in
                                          GAME_BUILD, digests computed at start
    /api/launcher/files/<path>            the build's files, each connection
                                          held to --rate bytes a second so
                                          the progress bars visibly move
    /api/launcher/latest                  204: no launcher update on offer
    /media/<name>                         the cover pictures in COVERS

Every other path answers 404. Each request's path goes to --log.
"""
import argparse
import base64
import datetime
import hashlib
import json
import mimetypes
import os
import pathlib
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BUILD_NUMBER = 140
CHUNK = 64 * 1024

REALMS = [
    {"id": 1, "name": "Tidewell", "tagline": "The first harbour · PvE", "host": "tidewell.runeharbor.test",
     "port": 7001, "status": "online", "onlineCount": 1284},
    {"id": 2, "name": "Saltmarch", "tagline": "Open seas · PvP", "host": "saltmarch.runeharbor.test",
     "port": 7002, "status": "online", "onlineCount": 642},
    {"id": 3, "name": "Ironreach", "tagline": None, "host": "ironreach.runeharbor.test",
     "port": 7003, "status": "offline", "onlineCount": 0},
]

PATCH_NOTES_BODY = """## Highlights
- **Saltmarch** opens its harbour: a new PvP realm on the open seas.
- Fishing now has *rare catches* at night.
- The launcher verifies every download with SHA-256 before it installs it.
## Fixes
- `qvclient.exe` no longer forgets the windowed setting.
- Guild banners keep their colours after a realm change."""


def iso_days_ago(days, hour=10):
    moment = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=days)
    return moment.replace(hour=hour, minute=0, second=0, microsecond=0).strftime("%Y-%m-%dT%H:%M:%SZ")


def news_stories(covers):
    """Five stories. The covers travel as data: addresses: the page's content
    policy admits pictures only from the built-in https site and data:, so a
    cover on this loopback site would be refused and fall back to the hero."""
    def cover(name):
        path = covers / name
        if not path.is_file():
            return None
        kind = mimetypes.guess_type(path.name)[0] or "image/jpeg"
        return "data:" + kind + ";base64," + base64.b64encode(path.read_bytes()).decode()

    return [
        {"id": 105, "slug": "saltmarch-opens", "title": "Saltmarch opens its harbour",
         "excerpt": "A new PvP realm sails in with build 1.4.0: open seas, sunken ruins and harbour wars.",
         "category": "Server news", "coverImage": cover("cover-1.jpg"), "publishedAt": iso_days_ago(0, 0)},
        {"id": 104, "slug": "night-fishing", "title": "Night fishing and rare catches",
         "excerpt": "Cast your line after dusk: moonlit waters hide fish nobody has landed yet.",
         "category": "Game update", "coverImage": cover("cover-2.jpg"), "publishedAt": iso_days_ago(3)},
        {"id": 103, "slug": "guild-regatta", "title": "The Guild Regatta returns",
         "excerpt": "Three weekends of racing between the harbour towers, with banners for the fastest crews.",
         "category": "Events", "coverImage": cover("cover-3.jpg"), "publishedAt": iso_days_ago(12)},
        {"id": 102, "slug": "ironreach-maintenance", "title": "Ironreach: maintenance this week",
         "excerpt": "Ironreach stays closed while its servers move to new hardware.",
         "category": "Server news", "coverImage": cover("cover-4.jpg"), "publishedAt": iso_days_ago(20)},
        {"id": 101, "slug": "welcome", "title": "Welcome to Runeharbor Online",
         "excerpt": "Everything a new captain needs to know before the first voyage.",
         "category": None, "coverImage": None, "publishedAt": iso_days_ago(45)},
    ]


PATCH_NOTES = [
    {"version": "1.4.0", "title": "Runeharbor 1.4.0", "headline": "Saltmarch opens, night fishing arrives",
     "body": PATCH_NOTES_BODY, "releasedAt": iso_days_ago(0, 0),
     "url": "https://runeharbor.example/patch-notes/1.4.0"},
    {"version": "1.3.2", "title": "Runeharbor 1.3.2", "headline": None,
     "body": "- Fixes a crash when a guild banner was empty.", "releasedAt": iso_days_ago(30),
     "url": "https://runeharbor.example/patch-notes/1.3.2"},
]


def game_manifest(build):
    """The manifest of every file under BUILD; qvclient.exe is the game."""
    files = []
    for path in sorted(p for p in build.rglob("*") if p.is_file()):
        relative = path.relative_to(build).as_posix()
        files.append({
            "path": relative,
            "sha256": hashlib.sha256(path.read_bytes()).hexdigest(),
            "size": path.stat().st_size,
            "url": "files/" + urllib.parse.quote(relative),
            "platforms": ["windows-x86_64"],
            "exec": relative == "qvclient.exe",
        })
    return {
        "version": BUILD_NUMBER,
        "executables": {"windows-x86_64": "qvclient.exe"},
        "remove": ["data/legacy.pak"],
        "files": files,
    }


def limited(items, query):
    try:
        limit = int(urllib.parse.parse_qs(query).get("limit", ["20"])[0])
    except ValueError:
        limit = 20
    return items[:max(1, limit)]


def make_handler(build, covers, rate, log_path):
    manifest = json.dumps(game_manifest(build)).encode()
    news = news_stories(covers)

    class Site(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            if log_path:
                with open(log_path, "a", encoding="utf-8") as log:
                    log.write(self.path + "\n")
            parts = urllib.parse.urlsplit(self.path)
            path = urllib.parse.unquote(parts.path)
            if path == "/api/realms":
                return self.send_json(REALMS)
            if path == "/api/news":
                return self.send_json(limited(news, parts.query))
            if path == "/api/launcher/patch-notes":
                return self.send_json(limited(PATCH_NOTES, parts.query))
            if path == "/api/launcher/manifest":
                return self.send_bytes(manifest, "application/json")
            if path == "/api/launcher/latest":
                return self.send_empty(204)
            if path.startswith("/api/launcher/files/"):
                return self.send_file(build, path[len("/api/launcher/files/"):], rate)
            if path.startswith("/media/"):
                return self.send_file(covers, path[len("/media/"):], 0)
            return self.send_empty(404)

        def send_json(self, value):
            self.send_bytes(json.dumps(value).encode(), "application/json")

        def send_bytes(self, data, kind):
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def send_empty(self, status):
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def send_file(self, folder, relative, rate):
            # Only files inside the folder, never a path that climbs out of it.
            target = (folder / relative).resolve()
            if folder.resolve() not in target.parents or not target.is_file():
                return self.send_empty(404)
            size = target.stat().st_size
            self.send_response(200)
            self.send_header("Content-Type", mimetypes.guess_type(target.name)[0] or "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            started = time.monotonic()
            sent = 0
            try:
                with open(target, "rb") as source:
                    while chunk := source.read(CHUNK):
                        self.wfile.write(chunk)
                        sent += len(chunk)
                        if rate:
                            ahead = sent / rate - (time.monotonic() - started)
                            if ahead > 0:
                                time.sleep(ahead)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True  # the launcher went away mid-file

        def log_message(self, *args):
            pass

    return Site


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("covers", type=pathlib.Path)
    parser.add_argument("port_file", type=pathlib.Path)
    parser.add_argument("--rate", type=int, default=0, help="bytes a second per download, 0 for no limit")
    parser.add_argument("--log", default=None)
    options = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0),
                                 make_handler(options.build, options.covers, options.rate, options.log))
    server.daemon_threads = True
    temp = options.port_file.with_suffix(".tmp")
    temp.write_text(str(server.server_address[1]), encoding="utf-8")
    os.replace(temp, options.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
