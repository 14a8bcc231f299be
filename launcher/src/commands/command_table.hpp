#pragma once
// The page's fifteen commands: matched by name, their arguments converted,
// their bodies run inline or as tasks, and every call answered once.

#include <memory>
#include <string>
#include <string_view>

#include "commands/app_handle.hpp"
#include "commands/launcher.hpp"
#include "platform/task_runtime.hpp"

namespace tidewell {

// The answer path of one page call. Exactly one of the two is called, once,
// from whichever thread finished the command; the shell carries it to the
// page on its own thread.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(std::string result_json) = 0;
  virtual void reject(std::string rejection_json) = 0;  // a JSON string, or a command error object
};

class CommandTable {
 public:
  CommandTable(Launcher& launcher, AppHandle& app, TaskRuntime& runtime)
      : launcher_(launcher), app_(app), runtime_(runtime) {}

  // False only when `command` is not one of the fifteen names (the shell
  // then rejects with "Command {} not found"). An inline command has
  // answered when this returns; a task command answers later.
  bool invoke(std::string_view command, std::string_view args_json, std::shared_ptr<Reply> reply);

 private:
  Launcher& launcher_;
  AppHandle& app_;
  TaskRuntime& runtime_;
};

}  // namespace tidewell
