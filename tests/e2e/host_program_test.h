// The base of the end-to-end tests that drive the kdxml program: a program folder made by init-host
// in a scratch folder, and the program run on it with what it printed kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace e2e {

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Run({"init-host"}), 0) << output_; }

  // `kdxml --root ROOT ARGUMENTS...`; its exit status, and what it printed in output().
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", root_.text()});
    return fixtures::RunKdxml(arguments, output_);
  }
  const std::string& output() const { return output_; }
  std::filesystem::path Root() const { return root_.path(); }

  fixtures::ScratchFolder root_;
  std::string output_;
};

}  // namespace e2e
