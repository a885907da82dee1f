/*
 * Checks INI handling on two levels. IniDocument works in memory: it takes a file's bytes, answers
 * lookups, edits single lines and gives the bytes back. The free functions do the same on a named
 * file, resolving its path, replacing it whole on a write and reporting failures as IniWriteError.
 * Texts here are UTF-8 while the files hold code page 936, so expected bytes are converted first.
 * The last tests cover a full disk and processes writing at the same moment.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "fixtures/scratch_folder.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using platform::IniDocument;

// Doc and Text are a pair: the parser gets code page 936 bytes as from a real file, and its output
// comes back as UTF-8 to compare with the literals.
IniDocument Doc(const std::string& utf8) { return IniDocument::FromBytes(platform::Utf8ToCp936(utf8)); }
std::string Text(const IniDocument& document) { return platform::Cp936ToUtf8(document.ToBytes()); }

// Names are trimmed and matched without regard to case, and the first match wins. A line splits at
// its first equals sign, so Equals gives a=b=c. One pair of equal quotes around a value is removed
// after trimming, which is how blanks can be kept; a mixed pair or a lone quote stays as it is.
TEST(IniDocument, ReadsByThePrivateProfileRules) {
  const std::string file =
      "top=before any section\r\n"
      "[软件设置]\r\n"
      "  工程目录 =  D:\\工程  \r\n"
      "Quoted=\"  kept blanks  \"\r\n"
      "Single='x'\r\n"
      "Mismatched=\"x'\r\n"
      "OneQuote=\"\r\n"
      "Equals=a=b=c\r\n"
      "Bare\r\n"
      "Empty=\r\n"
      "Dup=first\r\n"
      "dup=second\r\n"
      ";comment=readable by name\r\n"
      "[ Spaced ]\r\n"
      "k=in spaced\r\n"
      "[软件设置]\r\n"
      "Later=in the second copy\r\n"
      "[Tail] trailing text\r\n"
      "lf=only LF\n"
      "[乚]\n"  // 乚 is 81 5D in code page 936: its second byte is "]"
      "k=trail byte\n"
      "[乕\n"  // 81 5B: "[" then no "]" when decoded: an entry, not a header
      "last=no line end";
  IniDocument document = Doc(file);
  // An empty string means that the key is there without a value, as for Bare and Empty; nullopt
  // means that it was not found. The entry above the first header cannot be reached, not even with
  // an empty section name.
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  } cases[] = {
      {"软件设置", "工程目录", "D:\\工程"},
      {"  软件设置 ", " 工程目录\t", "D:\\工程"},
      {"软件设置", "QUOTED", "  kept blanks  "},
      {"软件设置", "single", "x"},
      {"软件设置", "Mismatched", "\"x'"},
      {"软件设置", "OneQuote", "\""},
      {"软件设置", "Equals", "a=b=c"},
      {"软件设置", "Bare", ""},
      {"软件设置", "Empty", ""},
      {"软件设置", "DUP", "first"},
      {"软件设置", ";comment", "readable by name"},
      {"软件设置", "Later", std::nullopt},  // the first section of a name wins
      {"软件设置", "top", std::nullopt},
      {"", "top", std::nullopt},
      {"spaced", "K", "in spaced"},
      {"tail", "lf", "only LF"},
      {"乚", "k", "trail byte"},
      {"乚", "[乕", ""},
      {"乚", "last", "no line end"},
      {"软件设置", "", std::nullopt},
      {"Missing", "k", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    EXPECT_EQ(document.Value(c.section, c.key), c.expected);
  }
  // Keys lists the names as the file spells them, both Dup and dup included. It leaves out the
  // line that starts with a semicolon, although Value finds that one when asked by name.
  EXPECT_EQ(document.Keys("软件设置"),
            (std::vector<std::string>{"工程目录", "Quoted", "Single", "Mismatched", "OneQuote", "Equals",
                                      "Bare", "Empty", "Dup", "dup"}));
  auto entries = document.Entries("软件设置");
  ASSERT_EQ(entries.size(), 9u);  // "dup" is the same key as "Dup": given once, with the first value
  EXPECT_EQ(entries[8], (std::pair<std::string, std::string>{"Dup", "first"}));
  EXPECT_EQ(entries[1].second, "  kept blanks  ");
  // A repeated section is listed once, names are trimmed, and text after the closing bracket is
  // ignored.
  EXPECT_EQ(document.Sections(), (std::vector<std::string>{"软件设置", "Spaced", "Tail", "乚"}));
  EXPECT_TRUE(document.Keys("missing").empty());
}

TEST(IniDocument, UntouchedLinesKeepTheirBytes) {
  // Invalid code page 936 bytes, LF line ends and odd spacing survive a write elsewhere.
  std::string bytes = "; \xff\xfe raw\n[A]\nx =  1 \n\n[B]\r\ny=2";
  IniDocument document = IniDocument::FromBytes(bytes);
  EXPECT_EQ(document.ToBytes(), bytes);
  // The last line y=2 has no line end, so it gets one before z=3 is added; otherwise the two would
  // run together. This is the one change to existing text.
  ASSERT_TRUE(document.SetValue("b", "z", "3"));
  EXPECT_EQ(document.ToBytes(), "; \xff\xfe raw\n[A]\nx =  1 \n\n[B]\r\ny=2\r\nz=3\r\n");
}

TEST(IniDocument, WritesInPlaceAfterTheLastEntryOrAtTheEnd) {
  // A replaced line is written anew as key=value without blanks around the sign, but with the key
  // as the file spells it. A new key goes after the section's last entry: with a=1, a blank line
  // and then [T], it lands before the blank line, so the gap between sections stays. Names are
  // trimmed, whereas the value " v " keeps its blanks. CR LF together become one blank, as does a
  // single CR or LF, so a value cannot start a line of its own.
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"replace keeps the file's spelling", "[S]\r\nKey = old\r\nn=1\r\n", "s", "KEY", "new",
       "[S]\r\nKey=new\r\nn=1\r\n"},
      {"replace the first of two", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "3", "[S]\r\nk=3\r\nk=2\r\n"},
      {"new key before the blank lines", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "c", "3",
       "[S]\r\na=1\r\nc=3\r\n\r\n[T]\r\nb=2\r\n"},
      {"new key into an empty section", "[S]\r\n[T]\r\n", "S", "c", "3", "[S]\r\nc=3\r\n[T]\r\n"},
      {"new key into the first copy", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "c", "3",
       "[S]\r\na=1\r\nc=3\r\n[S]\r\nb=2\r\n"},
      {"new section appended", "[S]\r\na=1\r\n", "T", "b", "2", "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
      {"last line without line end", "[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
      {"new section after a line without end", "[S]\r\na=1", "T", "b", "2", "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
      {"empty document", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"empty value", "", "S", "k", "", "[S]\r\nk=\r\n"},
      {"names trimmed", "", " S ", " k ", " v ", "[S]\r\nk= v \r\n"},
      {"line breaks become blanks", "[S]\r\n", "S", "k", "1\r\nb=2\nc=3\rd", "[S]\r\nk=1 b=2 c=3 d\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument document = Doc(c.before);
    EXPECT_TRUE(document.SetValue(c.section, c.key, c.value));
    EXPECT_EQ(Text(document), c.after);
  }
  IniDocument same = Doc("[S]\r\nk=v\r\n");
  // The key matches despite its case and the value is equal, so SetValue reports false.
  EXPECT_FALSE(same.SetValue("S", "K", "v"));  // nothing changed
}

TEST(IniDocument, GuardRefusesNamesThatForgeEntries) {
  // Each of these names would read back as something else: a=b as key a, a key starting with a
  // bracket as a header, S]x as section S. The key " [T" is refused as well, since its leading
  // blank would be trimmed on reading. "S]\r\n[T" breaks two rules, and the message names the line
  // break.
  struct Case {
    const char* section;
    const char* key;
    const char* problem;  // part of the message
  } cases[] = {
      {"S", "a=b", "\"=\""},         {"S", "[T]", "\"[\""},       {"S", " [T", "\"[\""},
      {"S", "a\r\nb", "line break"}, {"S", "a\nb", "line break"}, {"S]\r\n[T", "k", "line break"},
      {"S]x", "k", "\"]\""},         {"S", "  ", "blank"},        {"", "k", "blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    IniDocument document = Doc("[S]\r\na=1\r\n");
    try {
      document.SetValue(c.section, c.key, "x");
      ADD_FAILURE() << "not refused";
    } catch (const platform::IniNameError& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
    // The refusal comes before any edit, so the document is unchanged.
    EXPECT_EQ(Text(document), "[S]\r\na=1\r\n");
  }
}

TEST(IniDocument, EraseSectionRemovesEveryCopyAndNothingElse) {
  // A section runs from its header to the next header or the end. [b] and [B] both go with their
  // entries, while the blank line above [b] belongs to [A] and stays.
  IniDocument document = Doc("; head\r\n[A]\r\na=1\r\n\r\n[b]\r\nx=1\r\n[B]\r\ny=2\r\n[C]\r\nc=3");
  EXPECT_TRUE(document.EraseSection("B"));
  EXPECT_EQ(Text(document), "; head\r\n[A]\r\na=1\r\n\r\n[C]\r\nc=3");
  EXPECT_FALSE(document.EraseSection("B"));
  // An empty name is simply not found here, whereas SetValue refuses it with an exception.
  EXPECT_FALSE(document.EraseSection(""));
  EXPECT_TRUE(document.EraseSection("c"));
  EXPECT_EQ(Text(document), "; head\r\n[A]\r\na=1\r\n\r\n");
}

// The limit counts UTF-16 units, not bytes or characters. With 2046 letters, U+20000 would end at
// unit 2048 and is dropped; with 2045 it ends exactly at 2047 and stays, and only the b after it
// goes.
TEST(CutIniValue, CutsAt2047Utf16Units) {
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"short", "abc", "abc"},
      {"2047 ascii", std::string(2047, 'a'), std::string(2047, 'a')},
      {"3000 ascii", std::string(3000, 'a'), std::string(2047, 'a')},
      {"chinese counts one each",
       [] {
         // 工 takes three bytes in UTF-8 but one UTF-16 unit, so 2047 of them remain, 6141 bytes. A
         // limit counted in bytes would fail here.
         std::string s;
         for (int i = 0; i < 3000; ++i) s += "工";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 2047; ++i) s += "工";
         return s;
       }()},
      // U+20000 is two UTF-16 units: a pair that would be cut in half is dropped whole.
      {"pair not split", std::string(2046, 'a') + "\xF0\xA0\x80\x80" + "b", std::string(2046, 'a')},
      {"pair that fits", std::string(2045, 'a') + "\xF0\xA0\x80\x80" + "b",
       std::string(2045, 'a') + "\xF0\xA0\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::CutIniValue(c.input), c.expected);
  }
}

TEST(IniFiles, ReadWriteAndEraseGoThroughTheFile) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "Zjk.INI";
  // The file does not exist yet; the first write creates it.
  platform::WriteIniValue(file, "映射", "甲", "1");
  platform::WriteIniValue(file, "映射", "乙", std::string(3000, 'x'));
  platform::WriteIniValue(file, "其他", "丙", "3");
  EXPECT_EQ(platform::ReadIniValue(file, "映射", "甲"), "1");
  EXPECT_EQ(platform::ReadIniValue(file, "映射", "乙"), std::string(2047, 'x'));
  EXPECT_EQ(platform::ReadIniKeys(file, "映射"), (std::vector<std::string>{"甲", "乙"}));
  auto entries = platform::ReadIniEntries(file, "映射");
  ASSERT_EQ(entries.size(), 2u);
  // The cut to 2047 applies to the entry list as it does to a single read. The value is plain
  // ASCII, so size() in bytes equals the number of units.
  EXPECT_EQ(entries[1].second.size(), 2047u);
  EXPECT_EQ(platform::ReadIniSections(file), (std::vector<std::string>{"映射", "其他"}));
  platform::EraseIniSection(file, "映射");
  EXPECT_EQ(fixtures::ReadFile(file), platform::Utf8ToCp936("[其他]\r\n丙=3\r\n"));
  // Erasing from a missing file leaves it missing.
  platform::EraseIniSection(dir / "none.ini", "映射");
  EXPECT_FALSE(fs::exists(dir.path() / "none.ini"));
}

TEST(IniFiles, PathsResolveWithoutRegardToCase) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "Tmp" / "000.gc",
                      platform::Utf8ToCp936("[工程档案]\r\n定额规则=工程项目\r\n"));
  // Maps drive C: to the scratch folder, so the Windows paths below lead to Tmp/000.gc in it. It
  // is unset before the checks that use real paths.
  setenv("KDXML_DRIVE_C", dir.text().c_str(), 1);
  EXPECT_EQ(platform::ReadIniValue("C:\\TMP\\000.GC", "工程档案", "定额规则"), "工程项目");
  platform::WriteIniValue("c:\\tmp\\000.GC", "工程档案", "定额规则", "单位工程");
  unsetenv("KDXML_DRIVE_C");
  EXPECT_EQ(fixtures::ReadFile(dir.path() / "Tmp" / "000.gc"),
            platform::Utf8ToCp936("[工程档案]\r\n定额规则=单位工程\r\n"));
  // One entry in the folder shows that the write went to the existing file; a path taken literally
  // would have made a second file, 000.GC, beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Tmp"), fs::directory_iterator()), 1);
}

TEST(IniFiles, RefusedWritesRaiseTheWriteError) {
  fixtures::ScratchFolder dir;
  std::string read_only = dir / "ro.ini";
  fixtures::WriteFile(read_only, "[S]\r\nk=1\r\n");
  // Replacing a file by rename needs write permission on the folder, not on the file, so a
  // read-only file is refused only if its own mode is looked at.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(dir.path() / "folder.ini");
  // The message names the real path in one form; file_name() keeps the name as given.
  const std::string missing = (dir.path() / "missing" / "x.ini").string();
  // Erasing raises the error when the folder is missing, unlike erasing from a missing file in a
  // folder that exists, which does nothing.
  struct Case {
    std::string name;
    std::string file;
    bool erase;
    std::string shown;
  } cases[] = {
      {"missing folder", dir / "missing\\x.ini", false, missing},
      {"missing folder, erase", dir / "missing\\x.ini", true, missing},
      {"read-only file", read_only, false, read_only},
      {"read-only file, erase", read_only, true, read_only},
      {"a folder in its place", dir / "folder.ini", false, (dir.path() / "folder.ini").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      if (c.erase)
        platform::EraseIniSection(c.file, "S");
      else
        platform::WriteIniValue(c.file, "S", "k", "2");
      ADD_FAILURE() << "no error";
    } catch (const platform::IniWriteError& e) {
      // For the name given as missing\x.ini the message shows the resolved path with forward
      // slashes, while file_name() returns the caller's spelling.
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + c.shown);
      EXPECT_EQ(e.file_name(), c.file);
    }
  }
  EXPECT_EQ(fixtures::ReadFile(read_only), "[S]\r\nk=1\r\n");
  // A failed write must not create the missing folder on its way.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// A write replaces the file whole: a reader that opened it before still reads the old bytes, the mode
// stays, and no temporary file is left beside it.
TEST(IniFiles, AWriteReplacesTheFileWhole) {
  fixtures::ScratchFolder dir;
  const std::string file = dir / "000.GC";
  fixtures::WriteFile(file, "[S]\r\nk=1\r\n");
  // Sets a mode of 0640, which a newly made file would not have by itself; the write has to carry
  // it over to the replacement.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Opened before the write but read after it: the stream still refers to the old file, which the
  // rename only unlinks from the name.
  std::ifstream before(file, std::ios::binary);
  platform::WriteIniValue(file, "S", "k", "2");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()),
            "[S]\r\nk=1\r\n");
  EXPECT_EQ(fixtures::ReadFile(file), "[S]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A write the disk refuses leaves the old file as it was (a file rewritten in place would be cut).
TEST(IniFiles, AWriteOnAFullDiskKeepsTheOldFile) {
  fixtures::ScratchFolder dir;
  const e2e::TmpfsMount disk(dir.path() / "disk", 64 * 1024, false);
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  const std::string file = dir / "disk/000.GC";
  const std::string old_bytes = "[工程档案]\r\n工程名称=甲\r\n";
  // Has to be written before the filler takes up the remaining space.
  fixtures::WriteFile(file, old_bytes);
  std::ofstream filler(dir.path() / "disk" / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  // Runs until the disk is full. The flush is part of the condition because write alone may only
  // fill the stream's buffer and succeed.
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
  // The new value alone needs 8192 bytes, which no longer fit, so the write fails before the old
  // file is replaced.
  EXPECT_THROW(platform::WriteIniValue(file, "工程档案", "备注", std::string(8192, 'y')), platform::IniWriteError);
  EXPECT_EQ(fixtures::ReadFile(file), old_bytes);
}

// Processes that change one INI file at the same moment each keep their change: a write holds the
// folder's lock from its read of the file to its rename, so no write starts from a file another is
// about to replace.
TEST(IniFiles, WritesOfManyProcessesAtOnceKeepEveryKey) {
  const fixtures::ScratchFolder scratch;
  const std::string file = (scratch.path() / "000.GC").string();
  platform::WriteIniValue(file, "工程档案", "工程名称", "P");
  constexpr int kRounds = 4;
  constexpr int kWriters = 8;
  for (int round = 0; round < kRounds; ++round) {
    // The pipe is a starting gate. Nothing is ever written to it: the writers block in read until
    // the last write end is closed, which gives them all end of file at once.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
      const pid_t writer = ::fork();
      ASSERT_GE(writer, 0);
      // The child first closes its inherited write end. If it kept it, the pipe would never reach
      // end of file and the writers would wait forever.
      if (writer == 0) {
        ::close(gate[1]);
        char byte;
        // End of file returns 0 and ends the loop; only a read interrupted by a signal is
        // repeated.
        while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
        }
        try {
          // Round and writer number make each key unique, so no writer overwrites another's key
          // and a lost change shows up as a missing one. Leaving through _exit, also after an
          // exception, keeps the child from running the rest of the test and the scratch folder's
          // destructor.
          platform::WriteIniValue(file, "工程档案", "键" + std::to_string(round) + "_" + std::to_string(i), "值");
        } catch (...) {
          ::_exit(1);
        }
        ::_exit(0);
      }
      writers.push_back(writer);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // every writer starts now
    // Waiting for every writer ends the round before the next gate is made, and a nonzero status
    // tells of a write that threw.
    for (const pid_t writer : writers) {
      int status = 0;
      ASSERT_EQ(::waitpid(writer, &status, 0), writer);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  // One key from the first write plus 4 rounds of 8 writers makes 33.
  EXPECT_EQ(platform::ReadIniKeys(file, "工程档案").size(), std::size_t{1 + kRounds * kWriters});
}

}  // namespace
