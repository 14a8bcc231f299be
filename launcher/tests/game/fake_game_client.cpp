// A stand-in for the game client in the game runner's tests. It follows the
// script "fake_game.script" beside its own executable, one command a line:
//   report FILE   write its arguments, current folder and open descriptors to FILE
//   out TEXT      write TEXT and a line end to standard output
//   err TEXT      the same to standard error
//   sleep MS      wait MS milliseconds
//   wait FILE     wait until FILE exists (at most 30 s, then end with 99)
//   exit CODE     end with CODE
//   abort         end by SIGABRT
// Relative FILE names are taken beside the executable. Without an exit
// command the client ends with 0 after the last line.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string own_folder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) std::exit(90);
  std::string exe(path, static_cast<std::size_t>(length));
  return exe.substr(0, exe.rfind('/'));
}

std::string link_target(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  return length < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(length));
}

// Looks at the descriptors before opening the report, so only inherited
// ones (and the script, already closed) are seen.
void write_report(const std::string& file, int argc, char** argv) {
  std::string report;
  for (int i = 1; i < argc; ++i) report += std::string("arg ") + argv[i] + '\n';
  char cwd[PATH_MAX];
  report += std::string("cwd ") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + '\n';
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
      report +=
          std::string("fd ") + entry->d_name + ' ' + link_target(std::string("/proc/self/fd/") + entry->d_name) + '\n';
    }
    ::closedir(fds);
  }
  std::ofstream(file) << report;
}

bool exists(const std::string& file) { return ::access(file.c_str(), F_OK) == 0; }

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = own_folder();
  const auto beside = [&](const std::string& name) { return name.starts_with('/') ? name : folder + "/" + name; };
  std::vector<std::string> lines;
  {
    std::ifstream script(folder + "/fake_game.script");
    for (std::string line; std::getline(script, line);) lines.push_back(line);
  }
  for (const std::string& line : lines) {
    const auto blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (command == "report") {
      write_report(beside(value), argc, argv);
    } else if (command == "out") {
      std::cout << value << std::endl;
    } else if (command == "err") {
      std::cerr << value << std::endl;
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
    } else if (command == "wait") {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!exists(beside(value))) {
        if (std::chrono::steady_clock::now() > give_up) return 99;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else if (command == "exit") {
      return std::atoi(value.c_str());
    } else if (command == "abort") {
      std::abort();
    }
  }
  return 0;
}
