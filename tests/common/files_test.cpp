/*
 * Exercises the file helpers on real folders: renaming by wildcard, listing, copying, deleting by
 * mask, deleting whole trees, and choosing a folder. Most tests build a small tree in a scratch
 * folder, call a helper with a mask or folder written with backslashes, and then read the disk
 * back to see what changed and what stayed. Much of the checking is about what must survive:
 * read-only files, folders that match a file mask, and whatever a link points to. The roots that
 * tree deletion accepts, the installed folder chooser and a drive variable are state of the whole
 * process, so the tests that set them also reset them.
 */
#include "common/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"

namespace {

namespace fs = std::filesystem;

// Leaves out the write bits for owner, group and others. On POSIX these bits do not stop root from
// writing, nor anyone from unlinking a file in a folder they can write, so the helpers have to
// look at the mode themselves for the read-only cases to pass.
constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Lists files, folders and links one level deep. The iterator gives entries in no fixed order, so
// the names are sorted by bytes to compare with a literal list: ".cache.db" comes before "000.GC",
// then "old.db", then the Chinese names, whose UTF-8 bytes are above ASCII. The iterator throws if
// the folder is missing, so a test must make it first.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- WildcardName ---------------------------------------------------------------------------------

TEST(WildcardName, RenamesStemAndExtensionByThePattern) {
  // Source and pattern are each split at a dot, and a "*" takes the source part on its side.
  // "工程库.DB" with "*_1.*" has the stem "工程库" and the extension "DB", which gives "工程库_1" and "DB",
  // joined as "工程库_1.DB". Text after a star is kept too, so "*.*1" turns "DB" into "DB1".
  struct Case {
    const char* source;
    const char* pattern;
    const char* expected;
  } cases[] = {
      // A database file under the usual target patterns.
      {"工程库.DB", "*.*", "工程库.DB"},
      {"工程库.DB", "*.bak", "工程库.bak"},
      {"工程库.DB", "x.*", "x.DB"},
      {"工程库.DB", "*_1.*", "工程库_1.DB"},
      {"工程库.DB", "new*.*", "new工程库.DB"},
      {"工程库.DB", "*.*1", "工程库.DB1"},
      {"工程库.DB", "*.b*", "工程库.bDB"},
      {"工程库.DB", "工程库.DB", "工程库.DB"},
      // A source name without ".": the empty stem, the whole name as extension.
      {"abc", "*.bak", ".bak"},
      {"工程", "*.b*", "工b程"},  // inserted after the first whole character
      // Patterns without ".".
      {"工程库.DB", "*", "工程库"},
      {"工程库.DB", "x*", "x工程库.DB"},
      {"工程库.DB", "plain", "plain"},
      {"工程库.DB", "", ""},
      // Only the first "." of each splits.
      {"a.b.c", "*.x", "a.x"},
      {"a.b.c", "*.*", "a.b.c"},
  };
  for (const auto& c : cases) {
    // The same source appears in many rows, so a failure needs the pattern as well to tell which
    // row it came from.
    SCOPED_TRACE(std::string(c.source) + " with " + c.pattern);
    EXPECT_EQ(WildcardName(c.source, c.pattern), c.expected);
  }
}

// ---- ListNames -----------------------------------------------------------------------------------

TEST(ListNames, ListsFoldersAndFilesMatchingTheMask) {
  fixtures::ScratchFolder dir;
  // The contents stay empty because names alone decide a match. The mixed case of "DB" and "db"
  // matters: the mask "*.db" has to find both.
  fixtures::WriteFile(dir.path() / "工程库.DB", "");
  fixtures::WriteFile(dir.path() / "汇总库.db", "");
  fixtures::WriteFile(dir.path() / "000.GC", "");
  fixtures::WriteFile(dir.path() / ".hidden.db", "");  // a hidden file: left out
  fs::create_directories(dir.path() / "old.db");       // a folder: listed
  fs::create_directories(dir.path() / ".cache.db");    // a hidden folder: listed
  struct Case {
    // Each mask is the scratch path with a backslash before its last part, so the separator has to
    // be understood on a POSIX system too. A mask with nothing after the separator, or with a
    // missing folder, gives an empty list and no error.
    std::string mask;
    std::vector<std::string> expected;
  } cases[] = {
      {dir.text() + "\\*.db", {".cache.db", "old.db", "工程库.DB", "汇总库.db"}},
      {dir.text() + "\\*.*", {".cache.db", "000.GC", "old.db", "工程库.DB", "汇总库.db"}},
      {dir.text() + "\\000.gc", {"000.GC"}},
      {dir.text() + "\\0?0.GC", {"000.GC"}},
      {dir.text() + "\\*.xls", {}},
      {dir.text() + "\\missing\\*.db", {}},
      {dir.text() + "\\", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    // The list starts with a stale entry so that the comparison also proves it is replaced. In the
    // rows that expect nothing, this shows that the list is emptied even when there is no match or
    // no folder.
    std::vector<std::string> list{"old entry"};
    ListNames(c.mask, list);
    EXPECT_EQ(list, c.expected);
  }
}

// ---- CopyFiles ------------------------------------------------------------------------------------

class CopyFilesTest : public ::testing::Test {
 protected:
  // Gives the three files different contents, so a copy can be traced to its source. The folder
  // "old.db" matches "*.db" but must not be copied. No call makes the source folder beforehand, so
  // this relies on WriteFile making missing parents. The target is made explicitly because Names
  // needs it to exist even when nothing is copied.
  void SetUp() override {
    fixtures::WriteFile(source() / "工程库.db", "a");
    fixtures::WriteFile(source() / "汇总库.DB", "b");
    fixtures::WriteFile(source() / "000.GC", "c");
    fs::create_directories(source() / "old.db");
    fs::create_directories(target());
  }
  fs::path source() const { return dir_.path() / "src"; }
  fs::path target() const { return dir_.path() / "dst"; }
  // S and T build the mask text given to CopyFiles, with a backslash before the last part, while
  // source() and target() give real paths for checking the disk. T("") therefore yields a target
  // mask that ends in a separator and has no name pattern.
  std::string S(const std::string& rest) const { return source().string() + "\\" + rest; }
  std::string T(const std::string& rest) const { return target().string() + "\\" + rest; }
  // googletest builds a new fixture object for each test, so every test starts from its own
  // scratch folder and no copy carries over.
  fixtures::ScratchFolder dir_;
};

TEST_F(CopyFilesTest, CopiesEveryMatchingFileUnderItsWildcardName) {
  EXPECT_EQ(CopyFiles(S("*.db"), T("*.bak"), false), kCopyDone);
  // "*.db" also finds "汇总库.DB", since case is ignored, and the new extension comes from the
  // pattern. There is no "old.bak" because the matching folder is passed over.
  EXPECT_EQ(Names(target()), (std::vector<std::string>{"工程库.bak", "汇总库.bak"}));
  EXPECT_EQ(fixtures::ReadFile(target() / "工程库.bak"), "a");
  EXPECT_EQ(fixtures::ReadFile(target() / "汇总库.bak"), "b");
}

TEST_F(CopyFilesTest, Results) {
  struct Case {
    std::string name;
    std::string source_mask;
    std::string target_mask;
    // kCopyDone means that the mask matched something, not that a file was written: a lone
    // matching folder and a target mask without a name both give it and leave dst empty. A caller
    // who needs to know that a file arrived has to look for it.
    int expected;
    std::vector<std::string> target_after;  // names in dst afterwards
  } cases[] = {
      {"one file, doubled backslashes",
       source().string() + "\\\\000.GC",
       target().string() + "\\\\x.GC",
       kCopyDone,
       {"x.GC"}},
      {"no match", S("*.xls"), T("*.*"), kCopyNoMatch, {}},
      {"only a folder matches", S("old.db"), T("*.*"), kCopyDone, {}},
      {"target mask ends in a separator", S("*.db"), T(""), kCopyDone, {}},
      {"missing source folder", S("missing\\*.db"), T("*.*"), kCopySourceMissing, {}},
      {"source mask without folder", "*.db", T("*.*"), kCopySourceMissing, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is emptied and made again for each row; otherwise "x.GC" from the first row would
    // appear in the lists of the later ones.
    fs::remove_all(target());
    fs::create_directories(target());
    EXPECT_EQ(CopyFiles(c.source_mask, c.target_mask, false), c.expected);
    EXPECT_EQ(Names(target()), c.target_after);
  }
}

// The last folder of the target mask is made when its parent exists: dst is there, so "new" is
// created. For "a\b" the parent "a" is missing as well, so the call fails and must not leave a
// half-made path behind.
TEST_F(CopyFilesTest, MakesTheTargetFolderOneLevelDeepOnly) {
  EXPECT_EQ(CopyFiles(S("*.db"), T("new\\*.*"), false), kCopyDone);
  EXPECT_EQ(Names(target() / "new"), (std::vector<std::string>{"工程库.db", "汇总库.DB"}));
  // A missing parent: -1 and nothing made.
  EXPECT_EQ(CopyFiles(S("*.db"), T("a\\b\\*.*"), false), kCopyTargetMissing);
  EXPECT_FALSE(fs::exists(target() / "a"));
  // A missing source folder is reported before anything is made.
  EXPECT_EQ(CopyFiles(S("missing\\*.db"), T("made\\*.*"), false), kCopySourceMissing);
  EXPECT_FALSE(fs::exists(target() / "made"));
}

TEST_F(CopyFilesTest, OverwritesUnlessAskedOrReadOnly) {
  fixtures::WriteFile(target() / "000.GC", "old");
  // The third argument asks to keep a target that already exists. The result is still kCopyDone,
  // so it does not tell a skipped file from a copied one.
  EXPECT_EQ(CopyFiles(S("000.GC"), T("*.*"), true), kCopyDone);
  EXPECT_EQ(fixtures::ReadFile(target() / "000.GC"), "old");  // fail-if-exists: skipped silently
  EXPECT_EQ(CopyFiles(S("000.GC"), T("000.gc"), false), kCopyDone);
  EXPECT_EQ(fixtures::ReadFile(target() / "000.GC"), "c");  // overwritten, found without regard to case
  // A single name shows that the mask "000.gc" reused the existing "000.GC" and did not put a
  // second file beside it that differs only in case.
  EXPECT_EQ(Names(target()), (std::vector<std::string>{"000.GC"}));
  // The text is written before the write bits are taken away, as an ordinary user could not write
  // it afterwards. It differs from the source's "c", so an overwrite would show.
  fixtures::WriteFile(target() / "000.GC", "read-only");
  fs::permissions(target() / "000.GC", kReadOnly);
  EXPECT_EQ(CopyFiles(S("000.GC"), T("*.*"), false), kCopyDone);
  EXPECT_EQ(fixtures::ReadFile(target() / "000.GC"), "read-only");
}

// The target name "000.GC" is already taken by a link to a file outside dst. Opening that name for
// writing would follow the link and replace "outside" with "c". What becomes of the link itself is
// not checked here.
TEST_F(CopyFilesTest, DoesNotWriteThroughALinkInTheTarget) {
  fixtures::WriteFile(dir_.path() / "outside.txt", "outside");
  fs::create_symlink(dir_.path() / "outside.txt", target() / "000.GC");
  EXPECT_EQ(CopyFiles(S("000.GC"), T("*.*"), false), kCopyDone);
  EXPECT_EQ(fixtures::ReadFile(dir_.path() / "outside.txt"), "outside");
}

// ---- DeleteFiles ----------------------------------------------------------------------------------

TEST(DeleteFiles, DeletesMatchingFilesOnly) {
  fixtures::ScratchFolder dir;
  // Rebuilds the folder "u" from nothing before each row, because a row deletes files that the
  // next one expects to find.
  auto fill = [&] {
    fs::remove_all(dir.path() / "u");
    fixtures::WriteFile(dir.path() / "u" / "工程库.DB", "");
    fixtures::WriteFile(dir.path() / "u" / "汇总库.db", "");
    fixtures::WriteFile(dir.path() / "u" / "000.GC", "");
    fs::create_directories(dir.path() / "u" / "old.db");
  };
  std::string u = dir.text() + "\\u\\";
  struct Case {
    std::string mask;
    // This is a yes or no, not a count: "*.db" deletes two files and gives 1. It is also 1 when
    // the mask matches just the folder "old.db", which stays where it is, and 0 when nothing
    // matches or the folder is missing.
    int expected;
    std::vector<std::string> left;
  } cases[] = {
      {u + "*.db", 1, {"000.GC", "old.db"}},
      {u + "\\工程库.DB", 1, {"000.GC", "old.db", "汇总库.db"}},  // a doubled backslash counts as one
      {u + "工程库.db", 1, {"000.GC", "old.db", "汇总库.db"}},
      {u + "*.xls", 0, {"000.GC", "old.db", "工程库.DB", "汇总库.db"}},
      {u + "old.db", 1, {"000.GC", "old.db", "工程库.DB", "汇总库.db"}},  // only a folder matches
      {dir.text() + "\\missing\\*.*", 0, {"000.GC", "old.db", "工程库.DB", "汇总库.db"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    fill();
    EXPECT_EQ(DeleteFiles(c.mask), c.expected);
    EXPECT_EQ(Names(dir.path() / "u"), c.left);
  }
}

TEST(DeleteFiles, LeavesReadOnlyFilesAndRemovesLinksAsLinks) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "u" / "ro.db", "x");
  fs::permissions(dir.path() / "u" / "ro.db", kReadOnly);
  fixtures::WriteFile(dir.path() / "outside.db", "outside");
  fs::create_symlink(dir.path() / "outside.db", dir.path() / "u" / "link.db");
  // The link is removed and the read-only file is left, yet the result is 1. Unlinking needs write
  // permission on the folder and not on the file, so "ro.db" survives only because DeleteFiles
  // spares it.
  EXPECT_EQ(DeleteFiles(dir.text() + "\\u\\*.db"), 1);
  EXPECT_EQ(Names(dir.path() / "u"), (std::vector<std::string>{"ro.db"}));
  EXPECT_EQ(fixtures::ReadFile(dir.path() / "outside.db"), "outside");
}

// The folder of the mask reached through another user's link is never entered: nothing is deleted
// there. (The link is made this test's user's own otherwise, so it runs as root only.)
TEST(DeleteFiles, NeverDeletesThroughAnotherUsersLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "mine" / "工程库.DB", "mine");
  fs::create_directory_symlink(dir.path() / "mine", dir.path() / "via");
  // lchown changes the owner of the link itself; chown would follow it and give away the folder
  // "mine" instead, and the link would still belong to root.
  ASSERT_EQ(::lchown((dir.path() / "via").c_str(), 65534, 65534), 0);
  EXPECT_EQ(DeleteFiles(dir.text() + "\\via\\*.db"), 0);
  EXPECT_EQ(Names(dir.path() / "mine"), (std::vector<std::string>{"工程库.DB"}));
}

// ---- DeleteTree -----------------------------------------------------------------------------------

class DeleteTreeTest : public ::testing::Test {
 protected:
  // Registers root() as the one place where trees may be deleted. outside() lies next to it in the
  // same scratch folder, so a deletion that escapes through a link or ".." would hit "keep.txt".
  void SetUp() override {
    fs::create_directories(root());
    fs::create_directories(outside());
    fixtures::WriteFile(outside() / "keep.txt", "outside");
    SetDeleteTreeRoots({root().string()});
  }
  // The registered roots outlive the fixture object, so they are emptied here; otherwise a later
  // test would begin with a root whose scratch folder is gone.
  void TearDown() override { SetDeleteTreeRoots({}); }
  fs::path root() const { return dir_.path() / "root"; }
  fs::path outside() const { return dir_.path() / "outside"; }
  // A tree with a read-only file, dot-files, a nested folder and links pointing out of the root.
  void MakeTree(const fs::path& tree) {
    fixtures::WriteFile(tree / "a.db", "a");
    fixtures::WriteFile(tree / "ro.txt", "r");
    fs::permissions(tree / "ro.txt", kReadOnly);
    fixtures::WriteFile(tree / ".keep", "");
    fixtures::WriteFile(tree / ".hidden" / "x", "");
    fixtures::WriteFile(tree / "sub" / "deeper" / "b.db", "b");
    fs::create_symlink(outside(), tree / "sub" / "dir-link");
    fs::create_symlink(outside() / "keep.txt", tree / "file-link");
    // The target of this link does not exist, so a check that follows links would report the entry
    // itself as missing. It must be removed as a link, or the folder around it could not be
    // removed.
    fs::create_symlink(dir_.path() / "nowhere", tree / "dangling");
  }
  // Compares both the names and the content, so a file added, removed or rewritten outside the
  // root is noticed.
  bool OutsideIntact() const {
    return Names(outside()) == std::vector<std::string>{"keep.txt"} &&
           fixtures::ReadFile(outside() / "keep.txt") == "outside";
  }
  fixtures::ScratchFolder dir_;
};

TEST_F(DeleteTreeTest, DeletesEverythingWithoutFollowingLinks) {
  MakeTree(root() / "工程");
  EXPECT_TRUE(DeleteTree(root().string() + "\\工程"));
  // symlink_status does not follow links, so a link left at this path would count as existing too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "工程")));
  EXPECT_TRUE(OutsideIntact());
}

TEST_F(DeleteTreeTest, AcceptsWindowsSpellingsOfTheFolder) {
  fs::create_directories(root() / "Tmp" / "Unpacked" / "x");
  EXPECT_TRUE(DeleteTree(root().string() + "\\TMP\\unpacked\\"));
  // Just the named folder goes, together with what is in it. Its parent "Tmp" stays and is empty,
  // although the request spelled it "TMP".
  EXPECT_EQ(Names(root() / "Tmp"), std::vector<std::string>{});
}

TEST_F(DeleteTreeTest, RefusesWhatIsNotStrictlyInsideARoot) {
  // The tree and both links exist before the table runs, so the refusals below come from where a
  // path leads or what it is, and not from a path that is missing, apart from the row meant to be
  // missing.
  MakeTree(root() / "via" / "t");
  fs::create_symlink(outside(), root() / "dir-link");
  fs::create_symlink(root() / "via", root() / "inside-link");
  fs::create_directories(outside() / "sub");
  fixtures::WriteFile(root() / "file.txt", "");
  struct Case {
    std::string name;
    std::string folder;
  } cases[] = {
      {"outside every root", outside().string()},
      {"outside, through ..", root().string() + "/../outside"},
      {"the root itself", root().string()},
      {"the root, with a trailing separator", root().string() + "\\"},
      {"a link to a folder outside", (root() / "dir-link").string()},
      {"a link, with a trailing separator", (root() / "dir-link").string() + "\\"},
      {"a link to a folder inside", (root() / "inside-link").string()},
      {"a folder reached through a link to outside", (root() / "dir-link" / "sub").string()},
      {"a file", (root() / "file.txt").string()},
      {"a missing folder", (root() / "missing").string()},
      {"the empty text", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DeleteTree(c.folder));
  }
  EXPECT_TRUE(fs::exists(root() / "via" / "t" / "a.db"));
  EXPECT_TRUE(fs::is_symlink(root() / "dir-link"));
  EXPECT_TRUE(fs::is_symlink(root() / "inside-link"));
  EXPECT_TRUE(fs::exists(outside() / "sub"));
  // The helper folder is taken away first because OutsideIntact expects "keep.txt" to be the sole
  // name there.
  fs::remove(outside() / "sub");
  EXPECT_TRUE(OutsideIntact());
  // Reached through a link that stays inside the root, the real folder is inside: accepted.
  EXPECT_TRUE(DeleteTree((root() / "inside-link" / "t").string()));
  EXPECT_FALSE(fs::exists(root() / "via" / "t"));
  EXPECT_TRUE(OutsideIntact());
}

TEST_F(DeleteTreeTest, RefusesEverythingWithNoRootRegistered) {
  fs::create_directories(root() / "t" / "x");
  SetDeleteTreeRoots({});
  EXPECT_TRUE(DeleteTreeRoots().empty());
  EXPECT_FALSE(DeleteTree((root() / "t").string()));
  EXPECT_TRUE(fs::exists(root() / "t" / "x"));
  // The root that holds "t" is added second, so the acceptance below shows that the whole list is
  // searched and that adding keeps the earlier entry.
  AddDeleteTreeRoot(outside().string());
  AddDeleteTreeRoot(root().string());
  EXPECT_EQ(DeleteTreeRoots().size(), 2u);
  EXPECT_TRUE(DeleteTree((root() / "t").string()));
}

// A root that opens most of the machine is never used, however it was registered; a scoped root
// leaves the others as they were.
TEST_F(DeleteTreeTest, BroadRootsAreNeverUsed) {
  fs::create_directories(root() / "t");
  // Iterating an absolute path yields "/" first and then its top folder, so the element after
  // begin() gives "/tmp" for a scratch folder below it.
  const fs::path top = dir_.path().root_path() / *std::next(dir_.path().begin());  // "/tmp"
  // Both roots do contain "t", so a plain test for being inside would accept it. The refusal has
  // to come from how broad the root is.
  for (const std::string& broad : {std::string("/"), top.string()}) {
    SCOPED_TRACE(broad);
    SetDeleteTreeRoots({broad});
    EXPECT_FALSE(DeleteTree((root() / "t").string()));
  }
  EXPECT_TRUE(fs::exists(root() / "t"));

  SetDeleteTreeRoots({outside().string()});
  {
    const DeleteTreeRootScope scope(root().string());
    // The same root is registered again while the scope holds it. When the scope ends it takes
    // back its own registration only, so the list becomes outside() followed by one root(), and
    // the deletion after it is still allowed.
    AddDeleteTreeRoot(root().string());
  }
  EXPECT_EQ(DeleteTreeRoots(), (std::vector<std::string>{outside().string(), root().string()}));
  EXPECT_TRUE(DeleteTree((root() / "t").string()));
}

TEST_F(DeleteTreeTest, RefusesDriveRootsByLength) {
  // Drive C maps inside the root, so only the length rule stands between "C:\" and its deletion.
  fs::path drive = root() / "c";
  fixtures::WriteFile(drive / "x" / "f.txt", "");
  fixtures::WriteFile(drive / "f.txt", "");
  // Makes "C:" stand for a folder strictly inside the registered root, which would otherwise be
  // accepted. "C:\" has 3 characters and "C:" has 2, both too short. The last argument replaces a
  // value that is already set.
  setenv("KDXML_DRIVE_C", drive.c_str(), 1);
  EXPECT_FALSE(DeleteTree("C:\\"));
  EXPECT_FALSE(DeleteTree("C:"));
  EXPECT_TRUE(fs::exists(drive / "f.txt"));
  EXPECT_TRUE(DeleteTree("C:\\x"));  // 4 characters: accepted
  // The variable belongs to the process and would redirect drive C in later tests. The checks
  // above are EXPECT and not ASSERT, so a failure there still reaches this line.
  unsetenv("KDXML_DRIVE_C");
  EXPECT_EQ(Names(drive), std::vector<std::string>{"f.txt"});
}

TEST_F(DeleteTreeTest, StopsAtTheFirstFailure) {
  // A folder whose entries cannot be deleted: without write permission for a user that is not root.
  // Entries go in name order: a.txt is deleted, b-locked fails, c.txt and the folder stay.
  fs::path tree = root() / "t";
  fixtures::WriteFile(tree / "a.txt", "");
  fixtures::WriteFile(tree / "b-locked" / "inner.txt", "");
  fixtures::WriteFile(tree / "c.txt", "");
  const uid_t nobody = 65534;
  // Root ignores permission bits, so the failure could not happen as root. The whole scratch
  // folder is handed to an ordinary user, which the child process then becomes. The iterator does
  // not list the scratch folder itself, so that one is changed separately.
  if (geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      if (lchown(entry.path().c_str(), nobody, nobody) != 0) GTEST_SKIP() << "cannot chown";
    if (chown(dir_.path().c_str(), nobody, nobody) != 0) GTEST_SKIP() << "cannot chown";
  }
  // Set after the change of owner, so the bits apply to the new owner. Read and execute let the
  // folder be listed and entered, but removing "inner.txt" from it needs write permission.
  fs::permissions(tree / "b-locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Giving up root cannot be undone, so it happens in a child, and the parent keeps its rights.
  // The child inherits a copy of the registered roots, so DeleteTree accepts the path there too.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group must change first, because after setuid the process no longer has the right to
    // change it. Exit code 3 keeps this failure apart from the two answers of DeleteTree.
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(3);
    // _exit leaves without running destructors, so the child does not clean up the scratch folder
    // that the parent still has to inspect.
    _exit(DeleteTree(tree.string()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // false
  EXPECT_EQ(Names(tree), (std::vector<std::string>{"b-locked", "c.txt"}));
  EXPECT_TRUE(fs::exists(tree / "b-locked" / "inner.txt"));
}

// ---- BrowseFolder ---------------------------------------------------------------------------------

TEST(BrowseFolder, AcceptableFollowsTheOkRule) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "P" / "000.GC", "");
  fs::create_directories(dir.path() / "P" / "单位");
  std::string p = dir.text() + "\\P";
  struct Case {
    std::string folder;
    // The entry is appended to the folder as plain text, so the separator has to come from one of
    // the two. "...\P" with "\000.GC" names the file, while "...\P" with "000.GC" looks for
    // "...\P000.GC" and finds nothing.
    std::string required;
    bool expected;
  } cases[] = {
      {p, "", true},
      {"", "", true},  // an empty required entry enables OK for every folder
      {dir.text() + "\\missing", "", true},
      {p, "\\000.GC", true},
      {p, "\\000.gc", true},  // found without regard to case
      {p, "\\单位", true},    // a folder counts too
      {p, "\\missing", false},
      {p, "000.GC", false},  // joined without a separator: "...P000.GC"
      {p + "\\", "000.GC", true},
      {"", "\\000.GC", false},  // no file-system path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " + " + c.required);
    EXPECT_EQ(BrowseFolderAcceptable(c.folder, c.required), c.expected);
  }
}

TEST(BrowseFolder, PlacesTheDialogAtOneThirdOfTheFreeSpace) {
  struct Case {
    // Screen width and height, window width and height, then the expected corner. In the first row
    // x is (1920 - 600) / 3 = 440 and y is (1080 - 400) / 3 = 226 after dropping the fraction. A
    // window larger than the screen gives a negative corner: (100 - 200) / 3 = -33.
    int sw, sh, ww, wh, x, y;
  } cases[] = {
      {1920, 1080, 600, 400, 440, 226},
      {1024, 768, 1024, 768, 0, 0},
      {100, 100, 200, 250, -33, -50},  // towards zero
  };
  for (const auto& c : cases) {
    DialogPosition at = BrowseFolderPlacement(c.sw, c.sh, c.ww, c.wh);
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
  }
}

TEST(BrowseFolder, ConfirmAndCancel) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(dir.path() / "P" / "000.GC", "");
  std::string chosen = dir.text() + "\\P";
  std::string seen_prompt, seen_initial, seen_required;
  // Each flag starts with the opposite of what is expected, so the checks also fail if the chooser
  // is never called.
  bool seen_ok_for_chosen = false, seen_ok_for_root = true;
  // Plays the dialog: it receives the starting folder by reference, tries the OK rule on two
  // folders and writes its choice back. It also reads the required entry while the dialog would be
  // open; after the call that entry must be empty again.
  auto confirm = [&](std::string prompt, std::string& folder, std::function<bool(const std::string&)> ok) {
    seen_prompt = prompt;
    seen_initial = folder;
    seen_required = BrowseRequiredEntry();
    seen_ok_for_chosen = ok(chosen);
    // The scratch folder holds "P" but no "000.GC" of its own, so OK must stay disabled there.
    seen_ok_for_root = ok(dir.text());
    folder = chosen;
    return true;
  };
  std::string folder = "D:\\start";
  EXPECT_TRUE(BrowseFolder("请选择:工程路径", "", folder, "\\000.GC", confirm));
  EXPECT_EQ(folder, chosen);
  EXPECT_EQ(seen_prompt, "请选择:工程路径");
  EXPECT_EQ(seen_initial, "D:\\start");
  EXPECT_EQ(seen_required, "\\000.GC");
  EXPECT_TRUE(seen_ok_for_chosen);
  EXPECT_FALSE(seen_ok_for_root);
  EXPECT_EQ(BrowseRequiredEntry(), "");

  auto cancel = [&](std::string, std::string& folder, std::function<bool(const std::string&)>) {
    // The chooser writes to its folder and still cancels, so BrowseFolder must not let that change
    // reach the caller's variable.
    folder = "changed by the dialog";
    return false;
  };
  folder = "D:\\start";
  EXPECT_FALSE(BrowseFolder("p", "MyComputer", folder, "", cancel));
  EXPECT_EQ(folder, "D:\\start");

  // A confirmed folder that the OK rule refuses is not taken.
  auto confirm_root = [&](std::string, std::string& folder, std::function<bool(const std::string&)>) {
    folder = dir.text();
    return true;
  };
  EXPECT_FALSE(BrowseFolder("p", "", folder, "\\000.GC", confirm_root));
  EXPECT_EQ(folder, "D:\\start");
  // With an empty required entry every folder can be confirmed.
  EXPECT_TRUE(BrowseFolder("p", "", folder, "", confirm_root));
  EXPECT_EQ(folder, dir.text());
}

TEST(BrowseFolder, ClearsTheRequiredEntryWhenTheChooserThrows) {
  std::string folder = "x";
  // The return type is spelled out because the body has no return statement; it would be deduced
  // as void, which does not fit a chooser that answers with a bool.
  auto throws = [](std::string, std::string&, std::function<bool(const std::string&)>) -> bool {
    throw std::runtime_error("dialog failed");
  };
  EXPECT_THROW(BrowseFolder("p", "", folder, "\\000.GC", throws), std::runtime_error);
  // The entry is cleared on the way out of an exception too, so a failed dialog does not leave its
  // OK rule behind for the next one.
  EXPECT_EQ(BrowseRequiredEntry(), "");
  EXPECT_EQ(folder, "x");
}

TEST(BrowseFolder, UsesTheInstalledChooser) {
  std::string folder = "D:\\start";
  // Clears a chooser that may have been installed earlier, so the first half really reaches the
  // picker of the UI layer.
  SetFolderChooser(nullptr);
  {
    // Without a chooser of its own the folder picker of the UI layer asks.
    fixtures::ScriptedUi ui;
    // The scripted answer without a value stands for a cancelled picker: the call gives false and
    // the folder stays as it was.
    ui.ExpectFolder("请选择", std::nullopt);
    EXPECT_FALSE(BrowseFolder("请选择文件夹", "", folder, ""));
    EXPECT_EQ(folder, "D:\\start");
    ui.ExpectFolder("请选择", "/picked");
    EXPECT_TRUE(BrowseFolder("请选择文件夹", "", folder, ""));
    EXPECT_EQ(folder, "/picked");
  }
  // An installed chooser is used when the call passes none of its own. The scripted UI has ended
  // by now, so the answer can come from this function alone.
  SetFolderChooser([](std::string, std::string& f, std::function<bool(const std::string&)>) {
    f = "/chosen";
    return true;
  });
  EXPECT_TRUE(BrowseFolder("p", "", folder, ""));
  EXPECT_EQ(folder, "/chosen");
  // The chooser stays installed for the whole process, so it is removed again for the tests that
  // follow.
  SetFolderChooser(nullptr);
}

}  // namespace
