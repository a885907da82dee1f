/*
 * Checks how Windows-style path text becomes a path on this machine. Most tests build a small tree
 * in a ScratchFolder and compare what platform returns for text with mixed separators and letter
 * case. The drive tests steer the mapping through environment variables, which the whole process
 * shares, so each test unsets its own. The name and containment tests at the end touch no files.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "fixtures/scratch_folder.h"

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
    // fs::path compares component by component, so a trailing separator counts: "/tmp/工程/" needs
    // the empty last component in its expected path.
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
  // With KDXML_DRIVE_C unset again, the folder comes from KDXML_DRIVES_DIR plus the letter in
  // lower case: 'D' gives "d", though no such folder was made.
  EXPECT_EQ(platform::DriveFolder('D'), dir.path() / "d");
  unsetenv("KDXML_DRIVES_DIR");
}

// A path in a message is the real path of this machine: absolute, one separator, spelled as on disk.
TEST(ShownPath, IsTheRealPathInOneForm) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "用户文件" / "2" / "41" / "000.gc", "x");
  fs::create_directories(dir.path() / "Tmp");
  // The folder "c" is never created, so everything below it keeps the spelling given.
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
    // These are strings, not fs::path values, so a doubled separator would fail here.
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find('\\'), std::string::npos);
  }
  unsetenv("KDXML_DRIVE_C");
  // A relative path is shown from the current folder.
  EXPECT_EQ(platform::ShownPath("a\\b.db"), (fs::current_path() / "a" / "b.db").string());
}

// Dots are refused only when they make up the whole name: "..." fails, "..x" passes.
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

TEST(IsInside, IsStrictAndLexical) {
  EXPECT_TRUE(platform::IsInside("/a/b/c", "/a/b"));
  EXPECT_FALSE(platform::IsInside("/a/b", "/a/b"));
  // The ".." is resolved first, leaving "/a/x", which is outside.
  EXPECT_FALSE(platform::IsInside("/a/b/../x", "/a/b"));
  // Whole components are compared, so sharing the leading text "/a/b" is not enough.
  EXPECT_FALSE(platform::IsInside("/a/bc", "/a/b"));
}

}  // namespace
