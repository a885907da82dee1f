// What a command is given is checked before it writes or runs anything: a tender file the export reads
// only after writing, the files and the finding the pre-check is given, the folder the conversion lists.
// A refusal names the input, sets exit status 1 (2 for bad usage) and leaves everything as it was; with
// --json the object says that nothing ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "host_program_test.h"

namespace {

namespace fs = std::filesystem;

// A tender path that cannot be read, and the reason the refusal gives for it.
struct Unreadable {
  const char* label;
  fs::path path;
  const char* reason;
};

// A missing file, a folder and a FIFO (which a reader would wait on) under `folder`.
std::vector<Unreadable> UnreadableFiles(const fs::path& folder) {
  fs::create_directories(folder / "目录.gxzb");
  const fs::path fifo = folder / "管道.gxzb";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  return {{"missing", folder / "不存在.gxzb", "文件不存在"},
          {"folder", folder / "目录.gxzb", "这是一个文件夹，不是文件"},
          {"fifo", fifo, "这不是普通文件"}};
}

std::string Refusal(const Unreadable& file) { return "kdxml: 无法读取文件“" + file.path.string() + "”："; }

// A bid export reads its tender only after the file is written: a tender that cannot be read is refused
// first, and neither the target nor the project changes.
TEST(InputsCheckedFirst, AnExportWhoseTenderCannotBeReadWritesNothing) {
  const fixtures::RecalculatedProject project;
  const fixtures::ScratchFolder files;
  const fs::path out = files / "bid.gxtb";
  for (const Unreadable& tender : UnreadableFiles(files.path())) {
    SCOPED_TRACE(tender.label);
    const e2e::Listing before = e2e::ListingOf(project.project_dir());
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml({"--root", project.root().string(), "export", "CP1", out.string(), "--kind",
                                  "bid", "--continue", "--tender", tender.path.string()},
                                 output),
              1);
    EXPECT_NE(output.find(Refusal(tender) + tender.reason), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(out)) << output;
    EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(project.project_dir())), std::vector<std::string>{});
  }
}

class CommandInputs : public e2e::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    hostgen::SampleOptions options;
    options.units = 1;
    options.items_per_unit = 2;
    tender_ = fixtures::WriteSample(Root() / "招标.gxzb", options);
    options.kind = hostgen::SampleKind::kBid;
    bid_ = fixtures::WriteSample(Root() / "投标.gxtb", options);
  }

  // The run with its standard output and error apart.
  int RunApart(std::vector<std::string> arguments, std::string& out, std::string& err) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    const fixtures::ScratchFolder streams;
    fixtures::KdxmlIo io;
    io.output = streams / "out";
    io.error = streams / "err";
    const int status = fixtures::RunKdxml(arguments, io);
    out = fixtures::ReadFile(io.output);
    err = fixtures::ReadFile(io.error);
    return status;
  }

  fs::path tender_;
  fs::path bid_;
};

// A bid or tender file that cannot be read is refused before the run: no grid is printed as if the
// checks had found nothing, and the JSON object says that nothing ran, and why.
TEST_F(CommandInputs, AFileThatCannotBeReadIsRefusedBeforeTheRun) {
  const fixtures::ScratchFolder files;
  for (const Unreadable& file : UnreadableFiles(files.path())) {
    for (const bool as_tender : {false, true}) {
      SCOPED_TRACE(std::string(file.label) + (as_tender ? " tender" : " bid"));
      const std::string bid = as_tender ? bid_.string() : file.path.string();
      const std::string tender = as_tender ? file.path.string() : tender_.string();
      std::string out, err;
      EXPECT_EQ(RunApart({"precheck", bid, "--tender", tender}, out, err), 1) << out << err;
      EXPECT_EQ(out, "");
      EXPECT_NE(err.find(Refusal(file) + file.reason), std::string::npos) << err;

      EXPECT_EQ(RunApart({"precheck", bid, "--tender", tender, "--json"}, out, err), 1) << out << err;
      const auto document = nlohmann::json::parse(out, nullptr, false);
      ASSERT_TRUE(document.is_object()) << out;
      EXPECT_EQ(document["ran"], false) << out;
      EXPECT_NE(document["error"].get<std::string>().find(file.path.string()), std::string::npos) << out;
      EXPECT_EQ(document["counts"], nlohmann::json::array()) << out;
    }
  }
  // A run that did its work says so.
  std::string out, err;
  EXPECT_EQ(RunApart({"precheck", bid_.string(), "--tender", tender_.string(), "--json"}, out, err), 0)
      << err;
  const auto document = nlohmann::json::parse(out, nullptr, false);
  EXPECT_EQ(document["ran"], true) << out;
  EXPECT_EQ(document["counts"].size(), 7u) << out;
}

// A file that can be read but does not load (cut short) leaves part of the pre-check unrun: the JSON
// object says the run is no clean one and names the file, and stderr says so on one line.
TEST_F(CommandInputs, AFileThatDoesNotLoadMakesNoCleanRun) {
  const auto cut = [&](const fs::path& whole) {
    const fs::path part = Root() / ("cut_" + whole.filename().string());
    fixtures::WriteFile(part, fixtures::ReadFile(whole).substr(0, 1500));
    return part.string();
  };
  const std::string cut_bid = cut(bid_);
  const std::string cut_tender = cut(tender_);
  const struct {
    const char* name;
    std::string bid;
    std::string tender;
    std::string not_run;
  } cases[] = {
      {"a cut tender", bid_.string(), cut_tender,
       "the tender file " + cut_tender + " was not loaded: the comparison with it did not run"},
      {"a cut bid", cut_bid, tender_.string(), "the bid file " + cut_bid + " was not loaded: the pre-check did not run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    EXPECT_EQ(RunApart({"precheck", c.bid, "--tender", c.tender, "--json"}, out, err), 1) << out << err;
    const auto document = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << out;
    EXPECT_EQ(document["ran"], false) << out;
    EXPECT_EQ(document["error"], c.not_run) << out;
    EXPECT_NE(err.find("kdxml: " + c.not_run + "\n"), std::string::npos) << err;

    EXPECT_EQ(RunApart({"precheck", c.bid, "--tender", c.tender}, out, err), 1) << out << err;
    EXPECT_NE(err.find("kdxml: " + c.not_run + "\n"), std::string::npos) << err;
  }
}

// --locate naming no table of findings (or no row form) is bad usage, said before the pre-check runs:
// nothing of a run is printed, with or without --json.
TEST_F(CommandInputs, AFindingOfNoTableIsBadUsageBeforeTheRun) {
  for (const std::string locate : {"MemTableZcW:0", "FbW:0", "MemTableFbW:x"}) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(locate + (json ? " --json" : ""));
      std::vector<std::string> arguments = {"precheck",       bid_.string(), "--tender",
                                            tender_.string(), "--locate",    locate};
      if (json) arguments.push_back("--json");
      std::string out, err;
      EXPECT_EQ(RunApart(arguments, out, err), 2) << out << err;
      EXPECT_EQ(out, "");
      EXPECT_NE(err.find("no finding " + locate + " to locate: TABLE:ROW of MemTableDj"), std::string::npos)
          << err;
    }
  }
  // A table the window has, with a row the run did not give, still runs and says so.
  std::string out, err;
  EXPECT_EQ(RunApart({"precheck", bid_.string(), "--tender", tender_.string(), "--locate", "MemTableFbW:5"},
                     out, err),
            1);
  EXPECT_NE(out.find("检查错误汇总：0"), std::string::npos) << out;
  EXPECT_NE(err.find("no finding MemTableFbW:5 to locate"), std::string::npos) << err;
}

// The conversion's list of a folder that is not there is refused, not shown as an empty table; so is
// an upgrade of every project of such a folder.
TEST_F(CommandInputs, TheConversionRefusesAFolderThatIsNotThere) {
  const std::string missing = (Root() / "不存在的目录").string();
  const struct {
    std::vector<std::string> arguments;
    std::string refusal;
  } cases[] = {
      {{"convert", "list", "--folder", missing}, missing + ": no such folder"},
      {{"convert", "list", "--folder", tender_.string()}, tender_.string() + " is no folder"},
      {{"convert", "upgrade", "--all", "--folder", missing, "--rule", "国标"}, missing + ": no such folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1] + " " + c.refusal);
    std::string out, err;
    EXPECT_EQ(RunApart(c.arguments, out, err), 1) << out << err;
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("kdxml: " + c.refusal), std::string::npos) << err;
  }
  std::string out, err;
  EXPECT_EQ(RunApart({"convert", "list", "--folder", missing, "--json"}, out, err), 1) << out << err;
  const auto document = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << out;
  EXPECT_EQ(document["listed"], false) << out;
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
