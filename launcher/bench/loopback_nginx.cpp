/*
 * Starts nginx as a child process that serves one folder on a loopback port, waits until that port
 * accepts connections, and stops nginx on destruction. The port is found by binding to port 0 and
 * reading back the number the system gave; url builds addresses on that port.
 */
#include "loopback_nginx.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace tidewell::bench {
namespace {

namespace fs = std::filesystem;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nothing listens on right now.
std::uint16_t free_port() {
  // Port 0 asks the system for any free port; the socket is closed again before nginx binds it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// A plain connect probe: true once something listens on the port.
bool accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopback(port);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

LoopbackNginx::LoopbackNginx(const fs::path& root, const fs::path& prefix) : port_(free_port()) {
  fs::create_directories(prefix / "logs");
  const fs::path config = prefix / "nginx.conf";
  // Worker count, keepalive and sendfile settings are fixed; the log and temporary paths are
  // relative to the prefix given with -p.
  std::ofstream(config) << "worker_processes 4;\n"
                           "error_log logs/error.log;\n"
                           "pid logs/nginx.pid;\n"
                           "events { worker_connections 1024; }\n"
                           "http {\n"
                           "  access_log off;\n"
                           "  sendfile on;\n"
                           "  keepalive_requests 100000;\n"
                           "  client_body_temp_path tmp; proxy_temp_path tmp; fastcgi_temp_path tmp;\n"
                           "  uwsgi_temp_path tmp; scgi_temp_path tmp;\n"
                           "  server {\n"
                           "    listen 127.0.0.1:"
                        << port_ << ";\n    root " << root.string() << ";\n  }\n}\n";
  fs::create_directories(prefix / "tmp");

  // "daemon off" keeps nginx in the foreground, so the spawned process is the master that the
  // destructor signals and waits for.
  std::vector<std::string> argv = {"nginx", "-p", prefix.string() + "/", "-c", config.string(), "-g", "daemon off;"};
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  if (::posix_spawnp(&pid_, "nginx", nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start nginx");
  // Up to 500 probes 10 ms apart, about 5 seconds, before giving up.
  for (int i = 0; i < 500 && !accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!accepts(port_)) throw std::runtime_error("nginx does not listen");
}

// SIGQUIT asks nginx to finish and exit; waitpid then reaps the child so it leaves no zombie.
LoopbackNginx::~LoopbackNginx() {
  // Nothing to stop when no process was started.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGQUIT);
  ::waitpid(pid_, nullptr, 0);
}

std::string LoopbackNginx::url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

}  // namespace tidewell::bench
