#include "platform/shared_folders/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/made_folders.h"
#include "platform/shared_folders/readable_file.h"
#include "platform/xml.h"
#include "platform/xml_outline.h"

namespace {

namespace fs = std::filesystem;

TEST(ResolvePath, MatchesExistingComponentsWithoutRegardToAsciiCase) {
  fixtures::ScratchFolder dir;
  fs::create_directories(dir.path() / "Tmp" / "工程");
  fixtures::WriteFile(dir.path() / "用户文件" / "P1" / "000.gc", "x");
  struct Case {
    std::string input;
    fs::path expected;
  } cases[] = {
      {dir.text() + "\\TMP", dir.path() / "Tmp"},
      {dir.text() + "/tmp/工程/", dir.path() / "Tmp" / "工程" / ""},
      {dir.text() + "\\用户文件\\p1\\000.GC", dir.path() / "用户文件" / "P1" / "000.gc"},
      // A missing component keeps the spelling given, and so does everything after it.
      {dir.text() + "\\TMP\\New\\A.DB", dir.path() / "Tmp" / "New" / "A.DB"},
      {dir.text() + "\\\\TMP", dir.path() / "Tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(platform::ResolvePath(c.input), c.expected);
  }
}

TEST(ResolvePath, DriveLettersMapToTheirFolder) {
  fixtures::ScratchFolder dir;
  fs::create_directories(dir.path() / "Temp");
  setenv("KDXML_DRIVE_C", dir.text().c_str(), 1);
  EXPECT_EQ(platform::ResolvePath("C:\\TEMP\\x.db"), dir.path() / "Temp" / "x.db");
  EXPECT_EQ(platform::ResolvePath("c:\\temp"), dir.path() / "Temp");
  unsetenv("KDXML_DRIVE_C");
  setenv("KDXML_DRIVES_DIR", dir.text().c_str(), 1);
  EXPECT_EQ(platform::DriveFolder('D'), dir.path() / "d");
  unsetenv("KDXML_DRIVES_DIR");
}

// A path in a message is the real path of this machine: absolute, one separator, spelled as on disk.
TEST(ShownPath, IsTheRealPathInOneForm) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "用户文件" / "2" / "41" / "000.gc", "x");
  fs::create_directories(dir.path() / "Tmp");
  setenv("KDXML_DRIVE_C", (dir.path() / "c").c_str(), 1);
  const std::string root = dir.text();
  struct Case {
    std::string input;
    std::string shown;
  } cases[] = {
      {root + "/用户文件\\2\\41\\000.GC", root + "/用户文件/2/41/000.gc"},
      {root + "\\ztb.db", root + "/ztb.db"},
      {root + "/tmp/x.db", root + "/Tmp/x.db"},
      {"C:\\Temp\\工程库", (dir.path() / "c" / "Temp" / "工程库").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string shown = platform::ShownPath(c.input);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find('\\'), std::string::npos);
  }
  unsetenv("KDXML_DRIVE_C");
  // A relative path is shown from the current folder.
  EXPECT_EQ(platform::ShownPath("a\\b.db"), (fs::current_path() / "a" / "b.db").string());
}

TEST(PlainNames, RefuseAnythingThatLeavesItsFolder) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {
      {"P001", true}, {"新工程", true}, {"a.b", true},   {"", false},    {".", false},
      {"..", false},  {"a/b", false},   {"a\\b", false}, {"C:x", false}, {"a\nb", false},
      {"...", false}, {" ", false},     {"x..y", true},  {"..x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::IsPlainName(c.name), c.plain);
  }
}

// A socket file bound at path; -1 when it cannot be made.
int BindSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path.c_str());
  const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  if (descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// Only a regular file (or a link to one) is read; everything else is refused before a byte is read,
// with the path and the reason, and neither a device's endless bytes nor a FIFO without a writer
// holds the reader up.
TEST(ReadableFile, OnlyRegularFilesAreRead) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "a.xml", "<r/>");
  fixtures::WriteFile(dir.path() / "empty.xml", "");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "a.xml", dir.path() / "link.xml");
  fs::create_directory_symlink(dir.path() / "folder", dir.path() / "link-folder");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const int socket_descriptor = BindSocket(dir.path() / "socket");
  // A pipe as a process sees it through /proc (what /dev/stdin leads to under "cat FILE | kdxml ...").
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string pipe_path = "/proc/self/fd/" + std::to_string(pipe_ends[0]);
  // Two links that lead to each other, and chains of 40 links (followed) and 41 (not) to a.xml.
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  fs::create_symlink("a.xml", dir.path() / "chain-41");
  for (int link = 40; link >= 1; --link)
    fs::create_symlink("chain-" + std::to_string(link + 1), dir.path() / ("chain-" + std::to_string(link)));
  struct Case {
    std::string path;
    const char* reason;  // empty: readable
  };
  const char* const not_regular = "这不是普通文件（设备、管道或套接字），不能读取";
  const Case cases[] = {
      {dir / "a.xml", ""},
      {dir / "empty.xml", ""},
      {dir / "link.xml", ""},
      {dir / "none.xml", "文件不存在"},
      {"", "文件不存在"},
      {dir / "folder", "这是一个文件夹，不是文件"},
      {dir / "link-folder", "这是一个文件夹，不是文件"},
      {"/dev/zero", not_regular},
      {dir / "fifo", not_regular},
      {socket_descriptor >= 0 ? dir / "socket" : "/dev/null", not_regular},
      {pipe_path, not_regular},
      {dir / "chain-2", ""},
      {dir / "chain-1", "符号链接一个接一个超过 40 层，请直接给出文件或缩短链接"},
      {dir / "loop-a", "符号链接成环（它经由别的链接又指回自己），请改正链接"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::FileCheck check = platform::CheckReadableFile(c.path);
    const bool readable = std::string_view(c.reason).empty();
    EXPECT_EQ(static_cast<bool>(check), readable);
    std::string bytes = "stale";
    EXPECT_EQ(platform::ReadFileBytes(c.path, bytes), readable);
    if (readable) {
      EXPECT_EQ(check.message, "");
      continue;
    }
    EXPECT_EQ(check.message, "无法读取文件“" + c.path + "”：" + c.reason) << check.message;
    EXPECT_EQ(bytes, "");
    platform::xml::Document document;
    EXPECT_FALSE(document.LoadFile(c.path));
    EXPECT_FALSE(document.LoadLargeFile(c.path));
    platform::xml::DocumentOutline outline;
    EXPECT_FALSE(outline.Load(c.path));
  }
  if (socket_descriptor >= 0) close(socket_descriptor);
  for (const int end : pipe_ends) close(end);
}

TEST(IsInside, IsStrictAndLexical) {
  EXPECT_TRUE(platform::IsInside("/a/b/c", "/a/b"));
  EXPECT_FALSE(platform::IsInside("/a/b", "/a/b"));
  EXPECT_FALSE(platform::IsInside("/a/b/../x", "/a/b"));
  EXPECT_FALSE(platform::IsInside("/a/bc", "/a/b"));
}

// Only what was missing is made and taken back, and only while nothing was put in it.
TEST(MadeFolders, TakesBackTheFoldersItMadeThatStayedEmpty) {
  const fixtures::ScratchFolder scratch;
  const fs::path existing = scratch.path() / "已有";
  fs::create_directories(existing);
  {
    const platform::MadeFolders made(existing / "a" / "b");
    EXPECT_TRUE(fs::is_directory(existing / "a" / "b"));
  }
  EXPECT_FALSE(fs::exists(existing / "a"));
  EXPECT_TRUE(fs::is_directory(existing));
  {
    const platform::MadeFolders made(scratch.path() / "x" / "y");
    fixtures::WriteFile(scratch.path() / "x" / "y" / "结果", "kept");
  }
  EXPECT_TRUE(fs::exists(scratch.path() / "x" / "y" / "结果"));
}

}  // namespace
