// The reasons the system's messages give for a failed file operation are its own words, never the C
// library's text, and a failure of the C++ library's file system functions is told by its paths and
// such a reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

TEST(SystemReason, NoErrorNumberIsToldInTheCLibrarysWords) {
  for (int error = 1; error < 134; ++error) {
    const std::string words = platform::SystemReasonText(error);
    EXPECT_FALSE(words.empty()) << error;
    EXPECT_EQ(words.find(std::strerror(error)), std::string::npos) << error << ": " << words;
  }
  EXPECT_EQ(platform::SystemReasonText(ELOOP), "符号链接成环或一个接一个超过 40 层");
  EXPECT_EQ(platform::SystemReasonText(ENOENT), "文件或文件夹不存在");
  EXPECT_EQ(platform::SystemReasonText(EHWPOISON), "系统错误（错误号 " + std::to_string(EHWPOISON) + "）");
}

TEST(SystemReason, AFileSystemFailureIsToldByItsPathsAndTheReason) {
  const std::error_code loop(ELOOP, std::generic_category());
  EXPECT_EQ(platform::FailureText(fs::filesystem_error("status", "/a/用户文件/L", loop)),
            "/a/用户文件/L: " + platform::SystemReasonText(ELOOP));
  EXPECT_EQ(platform::FailureText(fs::filesystem_error("copy", "/a/x", "/b/x", loop)),
            "/a/x → /b/x: " + platform::SystemReasonText(ELOOP));
  EXPECT_EQ(platform::FailureText(fs::filesystem_error("status", loop)), platform::SystemReasonText(ELOOP));
  // Any other failure keeps its own message.
  EXPECT_EQ(platform::FailureText(std::runtime_error("数据库出错")), "数据库出错");
}

}  // namespace
