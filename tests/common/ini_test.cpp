/*
 * Runs the INI read, write and erase functions on real files, each test in a scratch folder of its
 * own. A test lays down raw bytes, calls the functions with UTF-8 text, then compares the value
 * read back or the bytes of the whole file. The files are in code page 936, so Chinese fixture
 * text goes through Utf8ToCp936 before it is written or compared. Tests for calls that must change
 * nothing also look at the file's existence, bytes or time stamp afterwards.
 */
#include "common/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// The count is of whole texts, not bytes: "工" is three bytes in UTF-8, so 2047 copies give 6141
// bytes. A count of zero or less gives an empty text.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(IniReadString, GivesTheDefaultForMissingAndEmptyValues) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "000.GC";
  // The long value takes 6000 bytes in code page 936, two for each character. The 2047 characters
  // expected below are 4094 of those bytes, so the limit counts characters, and no character is
  // cut in half.
  fixtures::WriteFile(file, platform::Utf8ToCp936("[工程档案]\r\n"
                                                  "定额规则=工程项目\r\n"
                                                  "空值=\r\n"
                                                  "空引号=\"\"\r\n"
                                                  "长值=" +
                                                  Repeat("工", 3000) +
                                                  "\r\n"
                                                  "Name=ascii\r\n"));
  struct Case {
    // The path is part of the case because the last one reads from a file that does not exist.
    std::string file;
    const char* section;
    const char* key;
    const char* default_text;
    std::string expected;
  } cases[] = {
      {file, "工程档案", "定额规则", "无", "工程项目"},
      {file, "工程档案", "空值", "无", "无"},  // stored empty: the default, not the empty text
      {file, "工程档案", "空引号", "无", "无"},
      {file, "工程档案", "缺少", "无", "无"},
      {file, "缺少", "定额规则", "无", "无"},
      {file, "工程档案", "长值", "", Repeat("工", 2047)},  // 3000 characters cut to 2047
      {file, "工程档案", "NAME", "", "ascii"},             // ASCII case ignored
      {file, "工程档案", "name", "", "ascii"},
      {dir / "missing.ini", "工程档案", "定额规则", "默认", "默认"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    EXPECT_EQ(IniReadString(c.file, c.section, c.key, c.default_text), c.expected);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "missing.ini"));  // a read never creates the file
}

TEST(IniReadString, MatchesSectionsAndKeysWithoutRegardToAsciiCase) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "Init.ini";
  // The names are matched without regard to case, but the value must come back as stored, capitals
  // and backslash included.
  fixtures::WriteFile(file, "[Soft Setup]\r\nProjectDir=D:\\P\r\n");
  EXPECT_EQ(IniReadString(file, "SOFT SETUP", "projectdir", ""), "D:\\P");
  EXPECT_EQ(IniReadString(file, "soft setup", "PROJECTDIR", ""), "D:\\P");
}

TEST(IniReadSection, ClearsTheListAndGivesKeyEqualsValueInFileOrder) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "GxZb.Gf";
  // Key 2 stands before key 1, so a sorted result would fail. The entry without a value must stay
  // as "3=", and x=y of the next section must stay out.
  fixtures::WriteFile(file, platform::Utf8ToCp936("[取费标准]\r\n"
                                                  "2=建筑工程|专业_建筑\r\n"
                                                  "1=装饰工程|专业_装饰\r\n"
                                                  "3=\r\n"
                                                  "[取费定额]\r\n"
                                                  "x=y\r\n"));
  // A line is already in the list, so a read that appended instead of replacing would show.
  std::vector<std::string> list{"old line"};
  IniReadSection(file, "取费标准", list);
  EXPECT_EQ(list, (std::vector<std::string>{"2=建筑工程|专业_建筑", "1=装饰工程|专业_装饰", "3="}));
  // The list still holds the three entries of the read above. A section that is not found must
  // clear them too.
  IniReadSection(file, "缺少", list);
  EXPECT_TRUE(list.empty());
  // Filled again because the call before emptied it; otherwise the next check would pass even if a
  // missing file left the list alone.
  list = {"old line"};
  IniReadSection(dir / "missing.ini", "取费标准", list);
  EXPECT_TRUE(list.empty());
}

TEST(IniWriteString, CreatesAMissingFileInCodePage936) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "000.GC";
  // One call has to create the file, the section and the key.
  IniWriteString(file, "工程档案", "定额规则", "工程项目");
  // [工程档案] CRLF 定额规则=工程项目 CRLF, bytes as code page 936 gives them.
  const std::string expected =
      "\x5b\xb9\xa4\xb3\xcc\xb5\xb5\xb0\xb8\x5d\r\n"
      "\xb6\xa8\xb6\xee\xb9\xe6\xd4\xf2\x3d\xb9\xa4\xb3\xcc\xcf\xee\xc4\xbf\r\n";
  // The bytes are compared as well as the value read back: reading alone would also pass if writer
  // and reader shared some other encoding.
  EXPECT_EQ(fixtures::ReadFile(file), expected);
  EXPECT_EQ(IniReadString(file, "工程档案", "定额规则", ""), "工程项目");
}

TEST(IniWriteString, ReplacesAddsAndAppends) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "000.GC";
  // The blank line between the sections shows where a new key goes: after k and before the blank
  // line, not right in front of [B].
  fixtures::WriteFile(file, "[A]\r\nk=1\r\n\r\n[B]\r\nm=2\r\n");
  IniWriteString(file, "a", "K", "10");  // replaced in place
  IniWriteString(file, "A", "n", "");    // new key after the last entry, empty value written
  IniWriteString(file, "C", "p", "3");   // new section appended
  // The names keep the spelling of the file, [A] and k, though the call gave "a" and "K". The new
  // section follows the last line with no blank line between.
  EXPECT_EQ(fixtures::ReadFile(file), "[A]\r\nk=10\r\nn=\r\n\r\n[B]\r\nm=2\r\n[C]\r\np=3\r\n");
}

TEST(IniWriteString, EmptySectionOrKeyWritesNothing) {
  fixtures::ScratchFolder dir;
  std::string missing = dir / "missing.ini";
  std::string existing = dir / "existing.ini";
  fixtures::WriteFile(existing, "[S]\r\nk=1\r\n");
  // Taken before the calls, so that even a rewrite with the same bytes would be noticed.
  auto time = fs::last_write_time(existing);
  struct Case {
    const char* section;
    const char* key;
  } cases[] = {{"", "k"}, {"S", ""}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    EXPECT_NO_THROW(IniWriteString(missing, c.section, c.key, "v"));
    EXPECT_NO_THROW(IniWriteString(existing, c.section, c.key, "v"));
    // Even a folder that does not exist raises nothing: the file is never looked at.
    EXPECT_NO_THROW(IniWriteString(dir / "no\\folder.ini", c.section, c.key, "v"));
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(fixtures::ReadFile(existing), "[S]\r\nk=1\r\n");
  EXPECT_EQ(fs::last_write_time(existing), time);
}

TEST(IniWriteString, ALineBreakInAValueCannotForgeAKey) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "ztb.ini";
  // Each CR LF pair in the value becomes one space, so "1\r\nb=2" is stored as "1 b=2" and the
  // entry stays on one line.
  IniWriteString(file, "S", "a", "1\r\nb=2\r\n[T]\r\nc=3");
  // Getting the default back proves that no such key exists; the same goes for section T below.
  EXPECT_EQ(IniReadString(file, "S", "b", "none"), "none");
  EXPECT_EQ(IniReadString(file, "T", "c", "none"), "none");
  EXPECT_EQ(IniReadString(file, "S", "a", ""), "1 b=2 [T] c=3");
  EXPECT_EQ(fixtures::ReadFile(file), "[S]\r\na=1 b=2 [T] c=3\r\n");
}

TEST(IniWriteString, AForgedKeyIsRefused) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "ztb.ini";
  fixtures::WriteFile(file, "[S]\r\na=1\r\n");
  struct Case {
    const char* section;
    // Names are refused, not altered as values are. The cases are an equals sign in the key, a key
    // in brackets, a line break in the key, and a closing bracket in the section with and without
    // a line break.
    const char* key;
  } cases[] = {{"S", "b=2"}, {"S", "[T]"}, {"S", "x\r\nb"}, {"S]\r\n[T", "c"}, {"S]", "c"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    EXPECT_THROW(IniWriteString(file, c.section, c.key, "v"), platform::IniNameError);
  }
  EXPECT_EQ(fixtures::ReadFile(file), "[S]\r\na=1\r\n");
  // The names are checked before the file is created, so a refused write leaves no empty file
  // behind.
  EXPECT_THROW(IniWriteString(dir / "new.ini", "S", "b=2", "v"), platform::IniNameError);
  EXPECT_FALSE(fs::exists(dir.path() / "new.ini"));
}

TEST(IniWriteString, ARefusedWriteRaisesUnableToWrite) {
  fixtures::ScratchFolder dir;
  // The parent folder does not exist, and the write does not create it.
  std::string file = dir / "missing\\000.GC";
  // The message is examined too, so the error is caught here by its type. An error of another type
  // would pass this handler and fail the test.
  try {
    IniWriteString(file, "S", "k", "v");
    FAIL() << "no error";
  } catch (const platform::IniWriteError& e) {
    // The message holds the path with the platform's own separators, so the expected text is built
    // from its parts and not from the backslash form passed in.
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir.path() / "missing" / "000.GC").string());
  }
  // It is an ordinary runtime error for the window's and the exports' handlers.
  EXPECT_THROW(IniEraseSection(file, "S"), std::runtime_error);
}

TEST(IniEraseSection, RemovesOneSectionOfTwo) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "000.GC";
  fixtures::WriteFile(file,
                      platform::Utf8ToCp936("[默认取费表]\r\n工程综合单价取费表=单价_x\r\n\r\n"
                                            "[工程总价取费表]\r\n工程总价汇总表=总价_工程总价汇总表\r\n"));
  // The blank line after the erased section goes with it, and the remaining section becomes the
  // start of the file.
  IniEraseSection(file, "默认取费表");
  EXPECT_EQ(fixtures::ReadFile(file),
            platform::Utf8ToCp936("[工程总价取费表]\r\n工程总价汇总表=总价_工程总价汇总表\r\n"));
  EXPECT_EQ(IniReadString(file, "工程总价取费表", "工程总价汇总表", ""), "总价_工程总价汇总表");
  // An empty section name is no error here, just as for a write.
  EXPECT_NO_THROW(IniEraseSection(file, ""));
}

}  // namespace
