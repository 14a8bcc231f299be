// A test program around the window shell alone: it shows the probe page
// from the folder named by its argument, which exercises the page API in the
// real web view, and prints the page's findings on standard output.
// Commands:
//   echo       answers with its arguments
//   fail       rejects with a command error object
//   fail_text  rejects with a plain string
//   emit       raises events from a worker thread, then answers from it
//   report     prints its arguments as one line of JSON, then answers
//   opened     answers with the links handed to the opener so far
//   operations answers with the window operations the page asked for so far
// Links to https://allowed.example/ open (nothing is started); others are
// refused.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell_app.hpp"

namespace {

using tidewell::shell::PageFile;

std::optional<PageFile> probe_file(const std::filesystem::path& folder, std::string_view path) {
  std::string mime_type;
  if (path == "/probe.html") {
    mime_type = "text/html; charset=utf-8";
  } else if (path == "/probe.js") {
    mime_type = "text/javascript; charset=utf-8";
  } else {
    return std::nullopt;
  }
  std::ifstream in(folder / path.substr(1), std::ios::binary);
  if (!in) return std::nullopt;
  return PageFile{std::string(std::istreambuf_iterator<char>(in), {}), mime_type};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tidewell;
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidewell-shell-probe PAGE_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  shell::ShellSettings settings;
  settings.window = {.title = "Shell probe", .width = 640, .height = 400, .start_path = "/probe.html"};
  settings.content_security_policy = "default-src 'self'; script-src 'self'; style-src 'self'; frame-src 'none'";
  // The probe may close its window, and nothing else.
  std::vector<std::string> operations;
  settings.window_operation_allowed = [&operations](std::string_view operation) {
    operations.emplace_back(operation);
    return operation == "close";
  };
  settings.page_files = [folder](std::string_view path) { return probe_file(folder, path); };

  std::vector<std::string> opened;
  settings.open_link = [&opened](std::string_view url) -> std::expected<void, std::string> {
    opened.emplace_back(url);
    if (!url.starts_with("https://allowed.example/")) return std::unexpected("not allowed to open " + std::string(url));
    return {};
  };

  EventSink* events = nullptr;
  const auto json_list = [](const std::vector<std::string>& items) {
    std::string list = "[";
    for (const auto& item : items) list += (list.size() > 1 ? ",\"" : "\"") + item + "\"";
    return list + "]";
  };
  auto handler = [&events, &opened, &operations, json_list](std::string_view command, std::string_view args_json,
                                                            std::shared_ptr<shell::PageReply> reply) {
    if (command == "echo") {
      reply->resolve(std::string(args_json));
    } else if (command == "fail") {
      reply->reject(R"({"code":"error","message":"it failed"})");
    } else if (command == "fail_text") {
      reply->reject(R"("plain text")");
    } else if (command == "emit") {
      std::thread([events, reply] {
        for (int n = 1; n <= 200; ++n) events->emit("probe://tick", "{\"n\":" + std::to_string(n) + "}");
        events->emit("probe://nobody", "null");
        reply->resolve("\"emitted\"");
      }).detach();
    } else if (command == "opened") {
      reply->resolve(json_list(opened));
    } else if (command == "operations") {
      reply->resolve(json_list(operations));
    } else if (command == "report") {
      std::printf("%.*s\n", static_cast<int>(args_json.size()), args_json.data());
      std::fflush(stdout);
      reply->resolve("null");
    } else {
      return false;
    }
    return true;
  };

  auto app = shell::ShellApp::build(std::move(settings), handler);
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  events = &(*app)->events();
  (*app)->run();
}
