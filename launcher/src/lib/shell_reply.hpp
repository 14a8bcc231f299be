#pragma once
// A command's answer path over the shell's page reply.

#include <memory>

#include "commands/command_table.hpp"
#include "platform/shell_page_reply.hpp"

namespace tidewell {

class ShellReply final : public Reply {
 public:
  explicit ShellReply(std::shared_ptr<shell::PageReply> reply) : reply_(std::move(reply)) {}

  void resolve(std::string result_json) override { reply_->resolve(std::move(result_json)); }
  void reject(std::string rejection_json) override { reply_->reject(std::move(rejection_json)); }

 private:
  std::shared_ptr<shell::PageReply> reply_;
};

}  // namespace tidewell
