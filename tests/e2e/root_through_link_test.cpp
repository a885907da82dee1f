// A program folder named through a link of another user (`--root S/host`, where S/host is B's link to
// it): every command refuses it alike, info included, naming the link once, before it reads anything
// through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserB = 60002;

class RootThroughLinkTest : public e2e::ProgramFolderUsersTest {};

// The number of times `part` stands in `text`.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(RootThroughLinkTest, ARootThroughAnotherUsersLinkIsRefusedOnceByEveryCommand) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  // Projects the listing would go through one by one.
  for (const char* number : {"P1", "P2", "P3"})
    ASSERT_EQ(Run({"make-project", (Root() / "用户文件" / number).string(), "--version", "V17", "--units", "1",
                   "--items", "1"}),
              0)
        << output_;
  const fs::path shared = scratch_.path() / "S";
  fs::create_directory(shared);
  const fs::path link = shared / "host";
  fs::create_directory_symlink(Root(), link);
  ASSERT_EQ(::lchown(link.c_str(), kUserB, kUserB), 0);
  ASSERT_EQ(::chown(shared.c_str(), kUserB, kUserB), 0);
  const std::string refusal = "kdxml: --root " + link.string() + ": " + link.string() + " is a link of user " +
                              std::to_string(kUserB) + " (to " + Root().string() + ")";
  const std::vector<std::vector<std::string>> commands = {{"info"}, {"convert", "list"}, {"check", "P1"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    fixtures::KdxmlIo io;
    io.user = kOtherUser;
    std::vector<std::string> arguments = {"--root", link.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    EXPECT_EQ(Run(arguments, io), 1) << output_;
    EXPECT_EQ(Count(output_, " is a link of user "), 1u) << output_;
    EXPECT_NE(output_.find(refusal), std::string::npos) << output_;
    EXPECT_NE(output_.find("--root may name the folder the link leads to itself"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("program folder:"), std::string::npos) << output_;
  }
}

}  // namespace
