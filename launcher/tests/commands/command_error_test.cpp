/*
 * Checks that command_error_to_json writes code and message, adds detail only when one is given,
 * and escapes the newline in it.
 */
#include "commands/command_error.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(CommandError, DetailKeyOnlyWhenPresent) {
  EXPECT_EQ(command_error_to_json(CommandError::error("boom")).dump(), R"({"code":"error","message":"boom"})");
  EXPECT_EQ(command_error_to_json({"died_immediately", "the game closed", "line 1\nline <2>"}).dump(),
            R"({"code":"died_immediately","message":"the game closed","detail":"line 1\nline <2>"})");
}

}  // namespace
}  // namespace tidewell
