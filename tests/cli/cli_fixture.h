// A fresh folder with an "in" folder for each test, and the console
// program run inside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace qb::test {

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "runs the native console program";
#endif
    in_ = dir_.File("in");
    std::filesystem::create_directory(in_);
  }
  // `prefix` comes before the program in the shell line (a wrapper, or
  // commands that prepare the run).
  CommandResult Cli(const std::string& args, const std::string& prefix = "") {
    return RunCommand("cd " + ShellQuote(dir_.path()) + " && " + prefix +
                      ShellQuote(QB_CLI_PATH) + " " + args);
  }
  std::string In(const std::string& name) const { return in_ + "/" + name; }

  TempDir dir_;
  std::string in_;
};

}  // namespace qb::test
