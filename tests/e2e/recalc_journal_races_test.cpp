// A journal another user (B) puts beside a database while A's host-recalc works on the project: the
// recalculation is held at its durable steps (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP), the
// journal is put there, and the recalculation goes on. Wherever it was held, it either completes (the
// journal came after it read the originals: it only renames its copies into place) or refuses naming the
// journal with the project as it was; it never leaves the project marked, so no command sends A back to
// host-recalc. With the journal there, host-recalc and check name it; once it is removed, host-recalc
// completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "fixtures/host_installation.h"

namespace {

namespace fs = std::filesystem;

// A and B share the program folder through one group (where the test may run commands as other users:
// else the test's own user stands for A). B puts the journal there.
constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;

class RecalcJournalRacesTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    ProgramFolderUsersTest::SetUp();
    if (CanRunAsOtherUser()) ShareProgramFolderWithGroup(kGroup);
    ASSERT_EQ(AsA({"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
    pristine_ = scratch_.path() / "JP.pristine";
    ASSERT_EQ(CopyKeepingOwners(Project(), pristine_), 0);
  }

  fixtures::KdxmlIo AIo() const {
    fixtures::KdxmlIo io;
    io.seconds_allowed = 60;
    if (!CanRunAsOtherUser()) return io;
    io.user = kUserA;
    io.group = kGroup;
    io.umask = 002;
    return io;
  }
  int AsA(const std::vector<std::string>& command) { return OnRoot(command, AIo()); }

  fs::path Project() const { return Root() / "用户文件" / "JP"; }
  bool Marked() const { return fs::exists(Project() / kImportMarkerFile); }

  // The project put back as it was imported, never recalculated.
  void PutBackPristine() {
    fs::remove_all(Project());
    ASSERT_EQ(CopyKeepingOwners(pristine_, Project()), 0);
  }

  // The durable steps of a recalculation of the pristine project, counted once.
  int StepsOfRecalculation() {
    const fs::path counts = scratch_.path() / "counts";
    fs::create_directory(counts);
    fs::permissions(counts, static_cast<fs::perms>(0777));
    const fs::path count_file = counts / "steps.txt";
    fixtures::KdxmlIo counting = AIo();
    counting.environment = {{"KDXML_CRASH_COUNT_FILE", count_file.string()}};
    EXPECT_EQ(OnRoot({"host-recalc", "JP"}, counting), 0) << output_;
    PutBackPristine();
    return std::atoi(fixtures::ReadFile(count_file).c_str());
  }

  fs::path pristine_;
};

// What is put at the journal's name, and where.
struct Planting {
  const char* name;
  fs::path database;  // relative to the project
  std::function<void(const fs::path& journal)> plant;
  bool needs_root;  // the journal is given to another user
};

// B's own, in B's own group: no journal of the group's.
void GiveToB(const fs::path& entry) { ASSERT_EQ(::lchown(entry.c_str(), kUserB, kUserB), 0); }

void PutFifo(const fs::path& journal) {
  ASSERT_EQ(::mkfifo(journal.c_str(), 0666), 0);
  if (::geteuid() == 0) GiveToB(journal);
}

TEST_F(RecalcJournalRacesTest, AJournalPutWhileHostRecalcIsHeldNeverLeavesTheProjectMarked) {
  const int steps = StepsOfRecalculation();
  ASSERT_GT(steps, 2);
  const std::vector<fs::path> units = UnitFoldersOf(Project());
  const fs::path unit = units.front().filename();
  // The commits to the working copies, then the mark and each rename of a copy into place (one per
  // database: two a unit and the project's summary): a spread sample of them all is held, and the last
  // commit, the mark and the first rename, where a journal put there meets the look before the mark or
  // comes after the databases were read.
  const int commits = steps - (1 + 2 * static_cast<int>(units.size()) + 1);
  std::vector<int> held_at = fixtures::SpreadSteps(steps, std::max(4, steps / 8));
  for (const int step : {commits, commits + 1, commits + 2})
    if (step >= 1 && step <= steps) held_at.push_back(step);
  std::sort(held_at.begin(), held_at.end());
  held_at.erase(std::unique(held_at.begin(), held_at.end()), held_at.end());
  std::cout << "held at " << held_at.size() << " of " << steps << " steps\n";
  const Planting plantings[] = {
      {"a FIFO at a unit's work database", unit / "工程库.DB", PutFifo, false},
      {"B's file at the project's summary", "汇总库.DB",
       [](const fs::path& journal) {
         fixtures::WriteFile(journal, std::string(4096, 'x'));
         GiveToB(journal);
       },
       true},
      // The project's work database is read for its tree, never replaced.
      {"a FIFO at the project's work database", "工程库.DB", PutFifo, false},
  };
  for (const Planting& planting : plantings) {
    SCOPED_TRACE(planting.name);
    if (planting.needs_root && ::geteuid() != 0) {
      std::cout << planting.name << " passed over: giving the journal to another user needs root\n";
      continue;
    }
    const fs::path journal = Project() / (planting.database.string() + "-journal");
    const std::string named = "the journal " + journal.string() + " is not used: ";
    // What the commands do with the journal there, and once it is removed, is the same after every held
    // run that ended alike (the project as it was, or recalculated): it is run after the first of each;
    // after every other completed run, check reads the project as the run left it.
    std::set<int> outcomes_followed;
    for (const int step : held_at) {
      SCOPED_TRACE("held at step " + std::to_string(step) + " of " + std::to_string(steps));
      PutBackPristine();
      fixtures::KdxmlIo held = AIo();
      held.output = scratch_.path() / "held.txt";
      held.directory = scratch_.path();
      const int pid = fixtures::StartKdxmlHeldAt({"--root", Root().string(), "host-recalc", "JP"}, held, step);
      ASSERT_GT(pid, 0) << fixtures::ReadFile(held.output);
      planting.plant(journal);
      ::kill(pid, SIGCONT);
      const int exit_status = fixtures::WaitKdxml(pid);
      const std::string said = fixtures::ReadFile(held.output);
      EXPECT_FALSE(Marked()) << said;
      EXPECT_EQ(said.find("数据库为只读"), std::string::npos) << said;
      if (exit_status == 1) {
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
      } else {
        EXPECT_EQ(exit_status, 0) << said;
      }

      const bool follow = outcomes_followed.insert(exit_status).second;
      if (follow) {
        // With the journal there, each command names it and changes nothing; none sends the user back to
        // host-recalc for it.
        const auto before = e2e::Snapshot(Project());
        for (const std::vector<std::string>& command : {std::vector<std::string>{"host-recalc", "JP"}, {"check", "JP"}}) {
          EXPECT_EQ(AsA(command), 1) << command[0] << ": " << output_;
          EXPECT_NE(output_.find(named), std::string::npos) << command[0] << ": " << output_;
          EXPECT_FALSE(Marked()) << command[0];
        }
        EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(Project())), std::vector<std::string>{});
      }

      fs::remove(journal);
      // A refused recalculation left the project as it was imported.
      if (exit_status == 1)
        EXPECT_EQ(e2e::ChangedEntries(e2e::Snapshot(pristine_), e2e::Snapshot(Project())), std::vector<std::string>{});
      if (follow) {
        EXPECT_EQ(AsA({"host-recalc", "JP"}), 0) << output_;
        EXPECT_EQ(AsA({"check", "JP"}), 0) << output_;
      } else if (exit_status == 0) {
        // A recalculation that completed took nothing of the journal in, wherever it was held.
        EXPECT_EQ(AsA({"check", "JP"}), 0) << output_;
      }
    }
  }
}

}  // namespace
