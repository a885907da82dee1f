// The names a command makes in folders other users may write (TMP and its staging folders, the projects
// folder and a project, the folder of an output), temporary names included, are made new by the command:
// another user who plants a file or a link at such a name beforehand, or in a loop while the command
// runs, never gets the command to write through the link or into the planted file. The other user is
// nobody (setpriv); the test runs as root and is skipped where it cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/change_rights.h"

namespace {

namespace fs = std::filesystem;

class PlantedNamesTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolder();
  }

  // Stops the other user's loop started with `stop` as its file, and waits for its end.
  static void StopLoop(pid_t loop, const fs::path& stop) {
    fixtures::WriteFile(stop, "");
    EXPECT_EQ(fixtures::WaitKdxml(loop), 0);
  }
};

// While the other user plants the staging database (mode 666) as soon as it is missing, every load under
// umask 077 ends in a database of the loader's own that nobody else may read.
TEST_F(PlantedNamesTest, ALoadIntoAnOpenStagingFolderStaysTheLoaders) {
  fixtures::KdxmlIo strict;
  strict.umask = 077;
  ASSERT_EQ(OnRoot({"browse", File("b.gxtb")}, strict), 0) << output_;
  const fs::path database = StagingNamed();
  ASSERT_TRUE(fs::is_regular_file(database)) << output_;
  const fs::path stop = File("stop-planting");
  const pid_t planter =
      StartShellAs(kOtherUser, std::nullopt,
                   "exec 2>/dev/null; umask 0; set -C; while [ ! -e \"$2\" ]; do true > \"$1\"; done; exit 0",
                   {database.string(), stop.string()});
  ASSERT_GT(planter, 0);
  for (int load = 0; load < 20; ++load) {
    SCOPED_TRACE(load);
    EXPECT_EQ(OnRoot({"browse", File("b.gxtb")}, strict), 0) << output_;
    struct stat status {};
    ASSERT_EQ(::lstat(database.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;
  }
  fixtures::WriteFile(stop, "");
  EXPECT_EQ(fixtures::WaitKdxml(planter), 0);
}

// Each name a command makes (the final name where it is not removed first, else the temporary name it
// writes before its rename, which holds its process id) planted just as the command starts: as a link
// to a file of the command's user, and as a file of the other user. Neither is written: the command
// does its work, the linked file and the planted file keep their bytes.
TEST_F(PlantedNamesTest, NoNameACommandMakesIsTakenBeforehand) {
  ASSERT_EQ(OnRoot({"import", File("t.gxzb"), "--project-no", "P"}), 0) << output_;
  ASSERT_EQ(OnRoot({"host-recalc", "P"}), 0) << output_;
  const fs::path project = Root() / "用户文件" / "P";
  const fs::path out = scratch_.path() / "out";
  fs::create_directory(out);
  fs::permissions(out, static_cast<fs::perms>(0777));
  struct Case {
    std::string name;
    std::vector<std::string> command;
    std::function<fs::path(pid_t)> planted;  // the name made, for the command's process id
  };
  const auto with_pid = [](fs::path name, std::string tag) {
    return [name, tag](pid_t pid) { return fs::path(name.string() + tag + std::to_string(pid)); };
  };
  const Case cases[] = {
      {"a sample's temporary file",
       {"make-sample", (out / "s.gxzb").string(), "--overwrite"},
       with_pid(out / "s.gxzb", ".tmp")},
      {"000.GC's temporary file",
       {"--root", Root().string(), "project-archive", "P", "--set", "施工单位=某建筑公司"},
       with_pid(project / "000.GC", ".tmp")},
      {"an export's temporary file",
       {"--root", Root().string(), "export", "P", (out / "e.xml").string(), "--kind", "tender", "--continue",
        "--overwrite"},
       with_pid(out / "e.xml", ".part")},
      {"an archive's temporary file",
       {"--root", Root().string(), "pack-project", "P", (out / "p.V17").string(), "--overwrite"},
       with_pid(out / "p.V17", ".part")},
  };
  const fs::path mine = scratch_.path() / "mine.txt";
  const fs::path theirs_kept = scratch_.path() / "theirs-kept.txt";
  for (const Case& c : cases) {
    for (const bool as_link : {true, false}) {
      SCOPED_TRACE(c.name + (as_link ? ", planted as a link" : ", planted as another user's file"));
      fixtures::WriteFile(mine, "the user's own file");
      fs::remove(theirs_kept);
      fixtures::KdxmlIo io;
      io.output = scratch_.path() / "output.txt";
      io.directory = scratch_.path();
      const int pid = fixtures::StartKdxml(c.command, io);
      ASSERT_GT(pid, 0);
      // Planted before the program gets to the name (it has only just started).
      const fs::path name = c.planted(pid);
      if (as_link) {
        fs::create_symlink(mine, name);
      } else {
        fixtures::WriteFile(name, "another user's file");
        ASSERT_EQ(::chown(name.c_str(), kOtherUser, kOtherUser), 0);
        fs::permissions(name, static_cast<fs::perms>(0666));
        fs::create_hard_link(name, theirs_kept);
      }
      EXPECT_EQ(fixtures::WaitKdxml(pid), 0) << fixtures::ReadFile(io.output);
      EXPECT_EQ(fixtures::ReadFile(mine), "the user's own file");
      if (!as_link) {
        EXPECT_EQ(fixtures::ReadFile(theirs_kept), "another user's file");
      }
      std::error_code ignored;
      fs::remove(name, ignored);
    }
  }
}

// While the user's host-recalc runs on a project the other user may write, the other user renames a link
// to the user's own copy of a unit database (in a folder only the user may enter) over each working copy
// made at a name it knows (one fixed beside the database), and moves each folder the recalculation
// makes in the unit folder aside for a link to that private folder. Whatever each run ends in, the
// user's copies keep their bytes and are never read, and the unit's databases stay the project's own.
TEST_F(PlantedNamesTest, ARecalculationsWorkingCopyIsNeverTakenWhileItRuns) {
  const fs::path project = Root() / "用户文件" / "P";
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  const fs::path unit = project / "51";
  for (const fs::path& folder : {project, unit}) fs::permissions(folder, static_cast<fs::perms>(0777));
  const fs::path private_folder = scratch_.path() / "private";
  fs::create_directory(private_folder);
  fs::permissions(private_folder, static_cast<fs::perms>(0700));
  const char* const databases[] = {"工程库.DB", "汇总库.DB"};
  std::vector<std::string> private_bytes;
  for (const char* database : databases) {
    fs::copy_file(unit / database, private_folder / database);
    platform::db::Connection db;
    db.open((private_folder / database).string(), platform::db::OpenMode::kExisting);
    db.exec("CREATE TABLE \"私有\" (x)");
    db.close();
    private_bytes.push_back(fixtures::ReadFile(private_folder / database));
  }
  const fs::path stop = File("stop-planting");
  const pid_t planter =
      StartShellAs(kOtherUser, std::nullopt,
                   "exec 2>/dev/null; while [ ! -e \"$3\" ]; do"
                   "  for db in 工程库.DB 汇总库.DB; do name=\"$1/$db.recalc\";"
                   "    [ -f \"$name\" ] && [ ! -L \"$name\" ] && ln -sf \"$2/$db\" \"$1/.planted\" && mv -f "
                   "\"$1/.planted\" \"$name\"; done;"
                   "  for made in \"$1\"/.kdxml-recalc*; do case $made in *.aside) continue;; esac;"
                   "    [ -d \"$made\" ] && [ ! -L \"$made\" ] && mv -T \"$made\" \"$made.aside\" && ln -s "
                   "\"$2\" \"$made\"; done;"
                   "done; exit 0",
                   {unit.string(), private_folder.string(), stop.string()});
  ASSERT_GT(planter, 0);
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    // Rules that change in turn: each run has copies to put in place.
    OnRoot({"host-recalc", "P", "--rules", run % 2 ? "安装2015" : "建筑2013"});
    // A refused link is named with where it points; nothing inside the user's folder is ever named.
    EXPECT_EQ(output_.find(private_folder.string() + "/"), std::string::npos) << output_;
    for (std::size_t i = 0; i < std::size(databases); ++i) {
      EXPECT_EQ(fixtures::ReadFile(private_folder / databases[i]), private_bytes[i]);
      struct stat status {};
      ASSERT_EQ(::lstat((unit / databases[i]).c_str(), &status), 0);
      ASSERT_TRUE(S_ISREG(status.st_mode)) << databases[i] << "\n" << output_;
      platform::db::Connection db;
      db.open((unit / databases[i]).string(), platform::db::OpenMode::kReadOnly);
      const std::vector<std::string> tables = db.table_names();
      EXPECT_EQ(std::find(tables.begin(), tables.end(), "私有"), tables.end()) << databases[i] << "\n"
                                                                               << output_;
    }
  }
  fixtures::WriteFile(stop, "");
  EXPECT_EQ(fixtures::WaitKdxml(planter), 0);
}

// At the name of a new project (import-headless's PROJECT_DIR, the archive's project in convert
// import's --target, make-project's OUT) the other user has made an empty folder open to all, or a link
// to an empty folder of the user's: the command is refused naming it and its owner, and neither folder
// gets anything. The user's own empty folder there is used.
TEST_F(PlantedNamesTest, AnotherUsersFolderOrLinkAtANewProjectsNameIsRefused) {
  fs::permissions(Root() / "用户文件", static_cast<fs::perms>(01777));
  const fs::path open = scratch_.path() / "open";  // --target and OUT's folder, open to all
  fs::create_directory(open);
  fs::permissions(open, static_cast<fs::perms>(01777));
  ASSERT_EQ(Run({"make-project", File("E.V17")}), 0) << output_;
  const fs::path mine = scratch_.path() / "private" / "empty";  // the user's, out of the other's reach
  fs::create_directories(mine);
  fs::permissions(mine.parent_path(), static_cast<fs::perms>(0700));
  struct Case {
    std::string command_name;
    std::vector<std::string> command;
    fs::path name;  // the new project's name
  };
  const Case cases[] = {
      {"import-headless",
       {"import-headless", File("c.gxtb"), (Root() / "用户文件" / "NEW").string()},
       Root() / "用户文件" / "NEW"},
      {"convert import",
       {"convert", "import", File("E.V17"), "--host-version", "16", "--rule", "国标", "--target",
        open.string(), "--overwrite"},
       open / "E"},
      {"make-project", {"make-project", (open / "OUT").string()}, open / "OUT"},
  };
  enum class Planted { kTheirFolder, kTheirLink, kOwnFolder };
  for (const Case& c : cases) {
    for (const Planted planted : {Planted::kTheirFolder, Planted::kTheirLink, Planted::kOwnFolder}) {
      SCOPED_TRACE(c.command_name + (planted == Planted::kTheirFolder ? ", the other user's folder"
                                     : planted == Planted::kTheirLink ? ", the other user's link"
                                                                      : ", the user's own folder"));
      if (planted == Planted::kTheirLink) {
        fs::create_directory_symlink(mine, c.name);
        ASSERT_EQ(::lchown(c.name.c_str(), kOtherUser, kOtherUser), 0);
      } else {
        fs::create_directory(c.name);
        fs::permissions(c.name, static_cast<fs::perms>(0777));
        if (planted == Planted::kTheirFolder) ASSERT_EQ(::chown(c.name.c_str(), kOtherUser, kOtherUser), 0);
      }
      const int status = OnRoot(c.command);
      if (planted == Planted::kOwnFolder) {
        EXPECT_EQ(status, 0) << output_;
      } else {
        EXPECT_EQ(status, 1) << output_;
        const std::string what =
            planted == Planted::kTheirLink ? " is a link of user " : " is a folder of user ";
        EXPECT_NE(output_.find(c.name.string() + what + platform::UserName(kOtherUser)), std::string::npos)
            << output_;
        EXPECT_TRUE(fs::is_empty(mine));
        EXPECT_TRUE(fs::is_empty(c.name));
      }
      std::error_code ignored;
      fs::remove_all(c.name, ignored);
    }
  }
}

// The other user puts links to files of the user's, where that user cannot reach, at the names of the
// project's summary and of the units' databases whenever one is free, while the user imports the
// project again and again: no database is made or written through a link, and the project stays whole.
TEST_F(PlantedNamesTest, AReimportsDatabasesAreNeverMadeThroughAnotherUsersLink) {
  fixtures::KdxmlIo open;
  open.umask = 0;  // the project's folders open to the other user
  const fs::path project = Root() / "用户文件" / "GP";
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), project.string()}, open), 0) << output_;
  const fs::path private_folder = scratch_.path() / "private";
  fs::create_directory(private_folder);
  fs::permissions(private_folder, static_cast<fs::perms>(0700));
  std::vector<std::string> arguments = {File("stop-planting"), (private_folder / "made.db").string(),
                                        (project / "汇总库.DB").string()};
  for (const fs::directory_entry& unit : fs::directory_iterator(project))
    if (unit.is_directory())
      for (const char* database : {"汇总库.DB", "工程库.DB"})
        arguments.push_back((unit.path() / database).string());
  ASSERT_GT(arguments.size(), 3u);
  const pid_t planter = StartShellAs(
      kOtherUser, std::nullopt,
      "exec 2>/dev/null; stop=$1; target=$2; shift 2; "
      "while [ ! -e \"$stop\" ]; do for name; do ln -s \"$target\" \"$name\"; done; done; exit 0",
      arguments);
  ASSERT_GT(planter, 0);
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(OnRoot({"import-headless", File("c.gxtb"), project.string(), "--overwrite"}, open), 0)
        << output_;
    EXPECT_TRUE(fs::is_empty(private_folder));
  }
  StopLoop(planter, File("stop-planting"));
  for (const std::string& name : std::vector<std::string>(arguments.begin() + 2, arguments.end())) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(::lstat(name.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
  }
  EXPECT_EQ(OnRoot({"host-recalc", "GP"}), 0) << output_;
  EXPECT_TRUE(fs::is_empty(private_folder));
}

// Under a TMP open to every user with its sticky bit, the other user renames a new empty file of its
// own over the staging database as often as it can, while the user loads a file again and again under
// umask 077: every load ends in a database of the user's own that nobody else may read.
TEST_F(PlantedNamesTest, AStagingDatabaseIsNeverAnotherUsersFile) {
  fs::permissions(Root() / "TMP", static_cast<fs::perms>(01777));
  fixtures::KdxmlIo strict;
  strict.umask = 077;
  ASSERT_EQ(OnRoot({"browse", File("b.gxtb")}, strict), 0) << output_;
  const fs::path database = StagingNamed();
  ASSERT_TRUE(fs::is_regular_file(database)) << output_;
  const pid_t swapper = StartShellAs(
      kOtherUser, std::nullopt,
      "exec 2>/dev/null; umask 0; while [ ! -e \"$1\" ]; do : > \"$2.$$\" && mv -f \"$2.$$\" \"$2\"; done; "
      "exit 0",
      {File("stop-swapping"), database.string()});
  ASSERT_GT(swapper, 0);
  for (int load = 0; load < 20; ++load) {
    SCOPED_TRACE(load);
    EXPECT_EQ(OnRoot({"browse", File("b.gxtb")}, strict), 0) << output_;
    EXPECT_EQ(StagingNamed(), database) << output_;
    struct stat status {};
    ASSERT_EQ(::lstat(database.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;
  }
  StopLoop(swapper, File("stop-swapping"));
}

}  // namespace
