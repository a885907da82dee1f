// A project folder that a command makes or replaces, on a full disk (one write made to fail with
// ENOSPC through the preloaded library) and stopped by SIGINT: make-project leaves nothing it made
// (no folder that looks like a project, no parent made for it, the old project whole under
// --overwrite); a re-import that wrote into the folder says that the folder holds the import as far as
// it got, marked unfinished, to be imported again; an import, a convert import or a make-project whose
// new folder's parent another command takes back just before the folder is made makes the parent again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/import_marker.h"
#include "e2e/e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using e2e::ListingOf;

class MadeAndReplacedProjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Temp());
    ASSERT_EQ(Run({"--root", Root().string(), "init-host"}), 0) << output_;
  }

  fs::path Root() const { return scratch_.path() / "root"; }
  fs::path Temp() const { return scratch_.path() / "tmp"; }
  fs::path Work() const { return scratch_.path() / "work"; }

  // kdxml ARGUMENTS with the settings given, the fault library loaded when `write_fault` is set: the
  // call of that number of fault_kind_ under fault_under_ (by default: a write under the work folder)
  // fails with fault_errno_ (ENOSPC by default; 0: none fails, the writes are counted into writes_).
  int Run(const std::vector<std::string>& arguments, std::optional<long> write_fault = std::nullopt,
          const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    io.environment = {{"TMPDIR", Temp().string()}};
    const fs::path count_file = scratch_.path() / "counts.txt";
    if (write_fault) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      io.environment.insert(io.environment.end(),
                            {{"LD_PRELOAD", KDXML_FAULT_SHIM},
                             {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
                             {"KDXML_FAULT_UNDER", fault_under_.empty() ? Work().string() : fault_under_.string()},
                             {"KDXML_FAULT_PROGRAM", fs::path(KDXML_HOST_PATH).filename().string()},
                             {"KDXML_FAULT_KIND", fault_kind_},
                             {"KDXML_FAULT_ERRNO", fault_errno_},
                             {"KDXML_FAULT_AT", std::to_string(*write_fault)},
                             {"KDXML_FAULT_COUNT", count_file.string()}});
    }
    io.environment.insert(io.environment.end(), settings.begin(), settings.end());
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    if (write_fault && *write_fault == 0) {
      std::istringstream lines(fixtures::ReadFile(count_file));
      std::string kind;
      long number = 0;
      while (lines >> kind >> number)
        if (kind == "write") writes_ = number;
    }
    return status;
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
  long writes_ = 0;
  std::string fault_kind_ = "write";
  std::string fault_errno_ = "ENOSPC";
  fs::path fault_under_;
};

// make-project on a full disk, or stopped, leaves nothing it made: no project folder, no parent
// made for it, nothing beside it; over an old project (--overwrite) the old one stays as it was.
TEST_F(MadeAndReplacedProjectsTest, AMakeProjectThatFailsLeavesNothingItMade) {
  fs::create_directories(Work());
  const fs::path project = Work() / "D" / "p";
  const std::vector<std::string> make = {
      "make-project", project.string(), "--version", "V16", "--units", "3", "--items", "40"};
  ASSERT_EQ(Run(make, 0), 0) << output_;
  ASSERT_GT(writes_, 2);
  fs::remove_all(Work() / "D");

  struct Case {
    std::string name;
    std::optional<long> write_fault;
    std::vector<std::pair<std::string, std::string>> settings;
  };
  const Case cases[] = {
      {"the first write fails", 1, {}},
      {"a write in the middle fails", writes_ / 2, {}},
      {"the last write fails", writes_, {}},
      {"stopped by SIGINT", std::nullopt, {{"KDXML_CRASH_AFTER", "2"}, {"KDXML_KILL_SIGNAL", "INT"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(make, c.write_fault, c.settings), 1) << output_;
    EXPECT_EQ(ListingOf(Work()), e2e::Listing{}) << output_;
  }

  // Over an old project the new one takes its place only whole.
  fs::create_directories(Work() / "D");
  ASSERT_EQ(Run({"make-project", project.string(), "--version", "V17", "--units", "2", "--items", "5"}), 0)
      << output_;
  const auto before = ListingOf(Work());
  std::vector<std::string> overwrite = make;
  overwrite.push_back("--overwrite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ", over an old project");
    EXPECT_EQ(Run(overwrite, c.write_fault, c.settings), 1) << output_;
    EXPECT_EQ(ListingOf(Work()), before) << output_;
  }
  ASSERT_EQ(Run(overwrite), 0) << output_;
  EXPECT_NE(ListingOf(Work()), before);
}

// A re-import on a full disk wrote into the folder in place: it says that the folder holds the import
// as far as it got, is marked unfinished and must be imported again.
TEST_F(MadeAndReplacedProjectsTest, AReimportOnAFullDiskSaysWhatTheFolderNowHolds) {
  const fs::path project = Work() / "P";
  const std::string file = (scratch_.path() / "c.gxtb").string();
  ASSERT_EQ(Run({"make-sample", file, "--control-price", "--units", "2", "--items", "20"}), 0) << output_;
  ASSERT_EQ(Run({"--root", Root().string(), "import-headless", file, project.string()}), 0) << output_;
  const std::vector<std::string> reimport = {"--root", Root().string(),  "import-headless",
                                             file,     project.string(), "--overwrite"};
  ASSERT_EQ(Run(reimport, 0), 0) << output_;
  EXPECT_EQ(Run(reimport, writes_ / 2), 1) << output_;
  EXPECT_NE(output_.find("磁盘空间不足"), std::string::npos) << output_;
  EXPECT_NE(
      output_.find("kdxml: the import did not end: " + project.string() +
                   " now holds the import as far as it got, in place of the project it replaced, is marked "
                   "unfinished and must be imported again: kdxml --root " +
                   Root().string() + " import-headless " + file + " " + project.string() + "\n"),
      std::string::npos)
      << output_;
  EXPECT_TRUE(HalfBuiltProjectMessage(project.string()).has_value());
  ASSERT_EQ(Run({"--root", Root().string(), "import-headless", file, project.string()}), 0) << output_;
  EXPECT_FALSE(HalfBuiltProjectMessage(project.string()).has_value());
}

// Another command that made the new parents of its project takes them back, empty, when it is
// stopped: an import, a convert import or a make-project that found them there and is about to make
// its own folder in them makes them again.
TEST_F(MadeAndReplacedProjectsTest, AParentTakenBackJustBeforeTheProjectIsMadeIsMadeAgain) {
  const fs::path shared = Work() / "a" / "b";
  const std::string file = (scratch_.path() / "c.gxtb").string();
  const std::string archive = (scratch_.path() / "别处.V17").string();
  ASSERT_EQ(Run({"make-sample", file, "--control-price", "--units", "1", "--items", "5"}), 0) << output_;
  ASSERT_EQ(Run({"make-project", archive, "--version", "V17", "--units", "1", "--items", "5"}), 0) << output_;
  struct Case {
    std::vector<std::string> arguments;
    fs::path made;  // a file of the folder made in a/b
  };
  const Case cases[] = {
      {{"--root", Root().string(), "import-headless", file, (shared / "Q").string()},
       shared / "Q" / "000.GC"},
      {{"--root", Root().string(), "convert", "import", archive, "--target", (shared / "T").string(),
        "--host-version", "16", "--rule", "国标"},
       shared / "T" / "别处"},
      {{"make-project", (shared / "M").string(), "--version", "V16", "--units", "1", "--items", "5"},
       shared / "M" / "000.GC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made.string());
    fs::remove_all(Work());
    fs::create_directories(shared);
    // The first folder made in a/b under a name of its own is the command's: the folder it is made in
    // goes just before it.
    fault_kind_ = "mkdtemp";
    fault_errno_ = "TAKEN";
    fault_under_ = shared;
    EXPECT_EQ(Run(c.arguments, 1), 0) << output_;
    EXPECT_TRUE(fs::exists(c.made)) << output_;
  }
}

// A table the import cannot make (its summary database cannot be written) fails the import:
// no "project imported", and nothing of the new folder is left.
TEST_F(MadeAndReplacedProjectsTest, ATableTheImportCannotMakeFailsIt) {
  const fs::path project = Work() / "Q";
  const std::string file = (scratch_.path() / "c.gxtb").string();
  ASSERT_EQ(Run({"make-sample", file, "--control-price", "--units", "1", "--items", "5"}), 0) << output_;
  fault_kind_ = "write";
  fault_errno_ = "EIO";
  fault_under_ = project / "汇总库.DB";
  EXPECT_EQ(Run({"--root", Root().string(), "import-headless", file, project.string()}, 1), 1) << output_;
  EXPECT_NE(output_.find("建表错误"), std::string::npos) << output_;
  EXPECT_NE(output_.find("项目_工程汇总"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("project imported"), std::string::npos) << output_;
  // The folder the import made goes again, with nothing of it to tell.
  EXPECT_FALSE(fs::exists(project)) << output_;
  EXPECT_EQ(output_.find("the import did not end"), std::string::npos) << output_;
}

}  // namespace
