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
  EXPECT_FALSE(platform::IsInside("/a/b/../x", "/a/b"));
  EXPECT_FALSE(platform::IsInside("/a/bc", "/a/b"));
}

}  // namespace
