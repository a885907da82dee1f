// A job's private folder is removed by a stop (SIGTERM) even while the job goes on writing into it: the
// stop's cleanup runs on a thread of its own, beside the work it ends.
#include "conversion/private_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/stop_cleanup.h"

namespace {

namespace fs = std::filesystem;

TEST(PrivateFolder, AStopRemovesItWhileTheWorkGoesOnWritingIntoIt) {
  fixtures::ScratchFolder scratch;
  const pid_t worker = ::fork();
  if (worker == 0) {
    platform::HandleStopSignals();
    const conversion::PrivateFolder folder(".kdxml-unpack-", scratch.path());
    if (folder.path().empty()) ::_exit(3);
    // Stopped as soon as the folder is there; the work goes on (a copy into it) until the stop ends it.
    ::kill(::getpid(), SIGTERM);
    for (int i = 0; i < 10'000'000; ++i) {
      std::error_code ignored;
      const fs::path inner = folder.path() / ("folder" + std::to_string(i));
      fs::create_directory(inner, ignored);
      std::ofstream(inner / "工程库.DB") << i;
    }
    ::_exit(4);
  }
  ASSERT_GT(worker, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(worker, &status, 0), worker);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // ended by the stop
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
