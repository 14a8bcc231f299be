// The program's entry: the order in which the launcher comes up, and the
// ways it ends (1 when the shared state cannot be created, 101 after a
// fatal error, 0 when the window is closed).

#include <curl/curl.h>
#include <pthread.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "commands/command_table.hpp"
#include "commands/launcher.hpp"
#include "lib/shell_app_handle.hpp"
#include "lib/shell_reply.hpp"
#include "lib/shell_settings.hpp"
#include "platform/shell_app.hpp"
#include "platform/shell_fatal.hpp"
#include "platform/task_runtime_pool.hpp"

namespace tidewell {
namespace {

constexpr std::size_t config_thread_stack = 8 * 1024 * 1024;

// A fatal error of start-up: reported by start_main with exit status 101.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The application configuration, built on a thread of its own with an
// 8 MiB stack; the main thread waits for it.
struct ConfigBuild {
  std::optional<AppConfig> config;
  std::optional<std::string> failure;
};

void* build_config(void* data) {
  auto& build = *static_cast<ConfigBuild*>(data);
  try {
    auto config = build_app_config();
    if (config) {
      build.config.emplace(std::move(*config));
    } else {
      build.failure = std::move(config.error());
    }
  } catch (const std::exception& error) {
    build.failure = error.what();
  } catch (...) {
    build.failure = "unknown error";
  }
  return nullptr;
}

AppConfig app_config_on_own_thread() {
  ConfigBuild build;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, config_thread_stack);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_config, &build);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw FatalError("unable to create thread with 8MiB stack: " + std::string(std::strerror(started)));
  pthread_setname_np(thread, "app-config");
  pthread_join(thread, nullptr);

  if (build.failure) {
    shell::write_error_line("the generated application configuration failed during its creation: " + *build.failure);
    shell::exit_now(shell::fatal_exit_code);
  }
  return std::move(*build.config);
}

[[noreturn]] void run() {
  // A peer closing its end of a socket must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any thread starts: libcurl's global set-up is not thread-safe.
  if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    shell::write_error_line("tidewell-launcher: could not start the network client: " +
                            std::string(curl_easy_strerror(code)));
    shell::exit_now(1);
  }

  // The shared state comes first: nothing of the window exists if it fails.
  auto created = Launcher::create();
  if (!created) {
    shell::write_error_line("tidewell-launcher: " + created.error());
    shell::exit_now(1);
  }
  std::unique_ptr<Launcher> launcher = std::move(*created);

  // Every page call that is not a window operation goes to the command
  // table; it exists before the loop runs, so no call finds it missing.
  std::unique_ptr<CommandTable> commands;
  shell::CommandHandler invoke_handler = [&commands](std::string_view command, std::string_view args_json,
                                                     std::shared_ptr<shell::PageReply> reply) {
    return commands->invoke(command, args_json, std::make_shared<ShellReply>(std::move(reply)));
  };

  const AppConfig config = app_config_on_own_thread();
  if (config.windows.empty()) throw FatalError("the window could not be created: the configuration names no window");

  auto app = shell::ShellApp::build(shell_settings(config), std::move(invoke_handler));
  if (!app) throw FatalError("the window could not be created: " + app.error());
  ShellAppHandle handle((*app)->events());
  ThreadPoolTaskRuntime runtime;
  commands = std::make_unique<CommandTable>(*launcher, handle, runtime);

  (*app)->run();
}

void app_main() { run(); }

}  // namespace

// The runtime's start: runs app_main and turns a fatal error escaping it
// into exit status 101.
int start_main(int, char**) {
  try {
    app_main();
  } catch (const std::exception& error) {
    shell::write_error_line(std::string("fatal error: ") + error.what());
  } catch (...) {
    shell::write_error_line("fatal error: unknown exception");
  }
  return shell::fatal_exit_code;
}

}  // namespace tidewell

int main(int argc, char** argv) { return tidewell::start_main(argc, argv); }
