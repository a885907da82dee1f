// A re-import of a project in a program folder shared by one group (2775, umask 002) changes nothing but
// that project, whatever another member does to the project's folders while it runs. A imports, B (who
// may rename and make entries in A's group project) swaps the unit folders for links to private folders
// of A's, or renames new empty files of B's own over the databases the re-import makes. The users are
// numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root and is skipped where it
// cannot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "fixtures/db_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;
constexpr unsigned kSecondsAllowed = 60;
// What A's private files hold: never found in the project, never taken away.
const std::string kPrivate = "A的私密内容-5d1e";

class ReimportRacesTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeHomeOf(kUserA);
    ASSERT_EQ(AsA({"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
    ASSERT_EQ(AsA({"host-recalc", "GP"}), 0) << output_;
    units_ = UnitFoldersOf(Project());
    ASSERT_GE(units_.size(), 2u);
  }

  fixtures::KdxmlIo AsAIo() const {
    fixtures::KdxmlIo io;
    io.user = kUserA;
    io.group = kGroup;
    io.umask = 002;
    io.seconds_allowed = kSecondsAllowed;
    return io;
  }
  int AsA(const std::vector<std::string>& command) { return OnRoot(command, AsAIo()); }
  std::vector<std::string> Reimport() const {
    return {"--root", Root().string(), "import-headless", File("c.gxtb"), Project().string(), "--overwrite"};
  }

  // Runs `sh -c SCRIPT sh ARGUMENTS...` as B (umask 002) to its end; its exit status.
  static int AsB(const std::string& script, const std::vector<std::string>& arguments) {
    const pid_t b = StartShellAs(kUserB, kGroup, "umask 002; " + script, arguments);
    return b > 0 ? fixtures::WaitKdxml(b) : -1;
  }

  fs::path Project() const { return Root() / "用户文件" / "GP"; }

  std::vector<fs::path> units_;
};

// A private folder of A's for each unit, in A's home, holding what a unit folder holds (its databases,
// GxZb.Gf, 000.GC) with A's private content in each. B, with A's re-import held at one of its durable
// steps, moves every unit folder aside and puts a link of B's to A's private folder at its name; the
// re-import then goes on. At every step held (fixtures::SpreadSteps), nothing in A's home is removed or
// written, nothing of it gets into the project, and a re-import that does not end names B's link.
TEST_F(ReimportRacesTest, UnitFoldersSwappedForLinksWhileAReimportIsHeldLeadNothingElsewhere) {
  std::vector<fs::path> private_units;
  for (const fs::path& unit : units_) {
    const fs::path copy = Home() / ("私有-" + unit.filename().string());
    fs::copy(unit, copy, fs::copy_options::recursive);
    for (const fs::directory_entry& entry : fs::directory_iterator(copy)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".DB" || extension == ".db")
        EXPECT_EQ(dbtest::Sql(entry.path().string(), "CREATE TABLE 私密(内容); INSERT INTO 私密 VALUES('" + kPrivate + "')"), "");
    }
    fixtures::WriteFile(copy / "GxZb.Gf", "[私密]\r\n内容=" + kPrivate + "\r\n");
    fixtures::WriteFile(copy / "私密.db", kPrivate);
    private_units.push_back(copy);
  }
  ASSERT_EQ(std::system(("chown -R " + std::to_string(kUserA) + ":" + std::to_string(kUserA) + " '" + Home().string() + "'").c_str()), 0);
  const fs::path pristine = scratch_.path() / "GP.pristine";
  ASSERT_EQ(CopyKeepingOwners(Project(), pristine), 0);

  // The re-import's durable steps, counted once.
  fixtures::KdxmlIo counting = AsAIo();
  const fs::path counts = scratch_.path() / "counts";
  fs::create_directory(counts);
  ASSERT_EQ(::chown(counts.c_str(), kUserA, kUserA), 0);
  const fs::path count_file = counts / "steps.txt";
  counting.environment = {{"KDXML_CRASH_COUNT_FILE", count_file.string()}};
  ASSERT_EQ(Run(Reimport(), counting), 0) << output_;
  const int steps = std::atoi(fixtures::ReadFile(count_file).c_str());
  ASSERT_GT(steps, 1);

  std::vector<std::string> swap_arguments;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    swap_arguments.push_back(units_[i].string());
    swap_arguments.push_back(private_units[i].string());
  }
  const std::string swap_units =
      "while [ $# -gt 1 ]; do mv -T \"$1\" \"$1.moved\" && ln -s \"$2\" \"$1\" || exit 1; shift 2; done";
  const auto home_before = e2e::Snapshot(Home());
  for (const int step : fixtures::SpreadSteps(steps)) {
    SCOPED_TRACE("held at step " + std::to_string(step) + " of " + std::to_string(steps));
    fs::remove_all(Project());
    ASSERT_EQ(CopyKeepingOwners(pristine, Project()), 0);
    fixtures::KdxmlIo held = AsAIo();
    held.output = scratch_.path() / "held.txt";
    held.directory = scratch_.path();
    const int pid = fixtures::StartKdxmlHeldAt(Reimport(), held, step);
    ASSERT_GT(pid, 0) << fixtures::ReadFile(held.output);
    EXPECT_EQ(AsB(swap_units, swap_arguments), 0);
    ::kill(pid, SIGCONT);
    const int exit_status = fixtures::WaitKdxml(pid);
    const std::string said = fixtures::ReadFile(held.output);
    EXPECT_TRUE(exit_status == 0 || exit_status == 1) << exit_status << "\n" << said;
    // A refusal names B's link, never a disk or a database that failed.
    if (exit_status == 1)
      EXPECT_NE(said.find(" is a link of user " + std::to_string(kUserB)), std::string::npos) << said;
    EXPECT_EQ(e2e::ChangedEntries(home_before, e2e::Snapshot(Home())), std::vector<std::string>{}) << said;
    for (const auto& [name, entry] : e2e::Snapshot(Project()))
      EXPECT_EQ(entry.find(kPrivate), std::string::npos) << name << "\n" << said;
  }
}

// B renames a new empty file of B's own over the databases the re-import makes, as fast as it can,
// keeping a second name of each in a folder of B's, while A imports the project again and again: the
// project's databases (its summary made new, its work database copied from the template), then the
// units' (each made new). None of B's files gets anything of A's import: a re-import that finds B's file
// at a name it made fails naming it and B; once B has stopped, the project imports whole, its databases
// A's own.
TEST_F(ReimportRacesTest, FilesRenamedOverTheDatabasesAReimportMakesGetNothingOfIt) {
  const fs::path kept = scratch_.path() / "b-kept";
  fs::create_directory(kept);
  ASSERT_EQ(::chown(kept.c_str(), kUserB, kGroup), 0);
  std::vector<std::string> unit_databases;
  for (const fs::path& unit : units_)
    for (const char* database : {"工程库.DB", "汇总库.DB"}) unit_databases.push_back((unit / database).string());
  const std::vector<std::string> project_databases = {(Project() / "汇总库.DB").string(),
                                                      (Project() / "工程库.DB").string()};
  for (const std::vector<std::string>& databases : {project_databases, unit_databases}) {
    SCOPED_TRACE(databases.front());
    std::vector<std::string> arguments = {File("stop-b"), kept.string()};
    arguments.insert(arguments.end(), databases.begin(), databases.end());
    fs::remove(File("stop-b"));
    const pid_t b = StartShellAs(kUserB, kGroup,
                                 "exec 2>/dev/null; umask 002; stop=$1; kept=$2; shift 2; i=0; "
                                 "while [ ! -e \"$stop\" ]; do for name; do i=$((i+1)); f=\"$name.b$i\"; "
                                 ": > \"$f\" && ln \"$f\" \"$kept/b$i\" && mv -f \"$f\" \"$name\"; done; done; exit 0",
                                 arguments);
    ASSERT_GT(b, 0);
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(run);
      const int status = Run(Reimport(), AsAIo());
      EXPECT_TRUE(status == 0 || status == 1) << status << "\n" << output_;
      if (status == 1) {
        EXPECT_NE(output_.find(" of user " + std::to_string(kUserB)), std::string::npos) << output_;
        EXPECT_EQ(output_.find("project imported"), std::string::npos) << output_;
      }
    }
    fixtures::WriteFile(File("stop-b"), "");
    EXPECT_EQ(fixtures::WaitKdxml(b), 0);
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(kept))
      if (fs::file_size(entry.path()) != 0) written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>{});
    ASSERT_EQ(Run(Reimport(), AsAIo()), 0) << output_;
    for (const std::string& database : databases) {
      struct stat status {};
      ASSERT_EQ(::lstat(database.c_str(), &status), 0) << database;
      EXPECT_TRUE(S_ISREG(status.st_mode)) << database;
      EXPECT_EQ(status.st_uid, kUserA) << database;
    }
  }
}

}  // namespace
