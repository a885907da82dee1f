// What every command of the host prints where: results on stdout, the system's errors and the host's
// refusals on stderr (and nowhere else), nothing on stderr when a command succeeds, and the exit
// status the README gives (0 done, 1 an error or refusal, 2 a usage error).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;

// Runs kdxml commands with stdout and stderr captured in separate files and checks what arrives on
// each, together with the exit status. The suite prepares one installation with a recalculated
// project P1 and a matching tender and bid file, and its tests share it. Most commands are rows of
// a table: Run() expands the row's arguments, executes them and returns the streams, and the test
// loop compares these with the row. Rows whose name mentions --json are also parsed as JSON.
// Changes made to the shared installation stay visible to tests that run later in the same
// process.
struct Streams {
  int status = -1;
  std::string out;
  std::string err;
};

// One command line with its expected status. The name is more than a label: the table tests look
// for "--json" in it to decide whether stdout must parse as a JSON object, so it has to agree with
// the arguments.
struct Case {
  const char* name;
  std::vector<std::string> arguments;  // after --root; "@" stands for the scratch folder
  int status;
};

class OutputStreams : public ::testing::Test {
 protected:
  // Runs once for the suite, since building and recalculating a project for each test would repeat
  // the same work. The order matters: init-host makes the installation, the import needs that and
  // the tender file, and host-recalc needs the imported P1.
  static void SetUpTestSuite() {
    shared_ = new fixtures::ScratchFolder;
    const fs::path folder = shared_->path();
    ASSERT_EQ(fixtures::RunKdxml({"--root", (folder / "root").string(), "init-host"}), 0);
    hostgen::SampleOptions tender;
    tender.units = 1;
    tender.items_per_unit = 2;
    tender.quotas_per_item = 1;
    hostgen::WriteSampleFile(folder / "t.gxzb", tender);
    // The bid starts as a copy of the tender's options and differs only in kind, so both files
    // have one unit with two items. The precheck row that expects no finding relies on the two
    // agreeing.
    hostgen::SampleOptions bid = tender;
    bid.kind = hostgen::SampleKind::kBid;
    hostgen::WriteSampleFile(folder / "b.gxtb", bid);
    ASSERT_EQ(fixtures::RunKdxml({"--root", (folder / "root").string(), "import", (folder / "t.gxzb").string(),
                                  "--project-no", "P1"}),
              0);
    ASSERT_EQ(fixtures::RunKdxml({"--root", (folder / "root").string(), "host-recalc", "P1"}), 0);
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  // Uses only the arguments of the case; comparing the status is left to the caller.
  Streams Run(const Case& c) {
    std::vector<std::string> arguments = {"--root", (shared_->path() / "root").string()};
    // Taken by value because the placeholder is replaced in place and the case itself is const.
    // Only the first "@" of an argument is replaced: "@/t.gxzb" becomes the shared folder's path
    // followed by "/t.gxzb".
    for (std::string argument : c.arguments) {
      if (const auto at = argument.find('@'); at != std::string::npos)
        argument.replace(at, 1, shared_->path().string());
      arguments.push_back(argument);
    }
    fixtures::KdxmlIo io;
    io.output = scratch.path() / "out.txt";
    io.error = scratch.path() / "err.txt";
    // Drive C lies in the test's own folder, unlike the installation, so whatever a command leaves
    // there is not seen by other tests.
    io.environment = {{"KDXML_DRIVE_C", (scratch.path() / "c").string()}};
    Streams run;
    run.status = fixtures::RunKdxml(arguments, io);
    run.out = fixtures::ReadFile(io.output);
    run.err = fixtures::ReadFile(io.error);
    return run;
  }

  // Owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite. It is static
  // because those functions run without a fixture object.
  static fixtures::ScratchFolder* shared_;
  // Belongs to a single test and holds its captured streams. Each run reuses the same two file
  // names, so Run() reads them before it returns.
  fixtures::ScratchFolder scratch;
};

fixtures::ScratchFolder* OutputStreams::shared_ = nullptr;

// Splits text into its non-empty lines: "a\n\nb\n" gives a and b. Dropping blank lines matters to
// the failure test, where an empty string would be found in any stdout.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST_F(OutputStreams, ARunThatEndsWithoutAnErrorPrintsNothingOnStderr) {
  const std::vector<Case> cases = {
      {"info", {"info"}, 0},
      {"make-sample", {"make-sample", "@/new.gxzb", "--units", "1", "--items", "1"}, 0},
      {"make-project", {"make-project", "@/old", "--units", "1", "--items", "1"}, 0},
      {"project-summary", {"project-summary", "P1"}, 0},
      {"project-summary --json", {"project-summary", "P1", "--json"}, 0},
      {"project-archive", {"project-archive", "P1"}, 0},
      {"host-recalc --json", {"host-recalc", "P1", "--json"}, 0},
      {"indicators --json", {"indicators", "P1", "--json"}, 0},
      {"check", {"check", "P1"}, 0},
      {"check --json", {"check", "P1", "--json"}, 0},
      {"convert list", {"convert", "list"}, 0},
      {"convert list --json", {"convert", "list", "--json"}, 0},
      {"browse", {"browse", "@/t.gxzb"}, 0},
      {"precheck of the sample bid (no finding)", {"precheck", "@/b.gxtb", "--tender", "@/t.gxzb"}, 0},
      {"five-point --json", {"five-point", "@/t.gxzb", "@/b.gxtb", "--json"}, 0},
  };
  for (const Case& c : cases) {
    const Streams run = Run(c);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    // Compared with the empty string, so even a stray newline or a warning on a successful run
    // fails.
    EXPECT_EQ(run.err, "") << c.name;
    if (std::string(c.name).ends_with("--json")) {
      // The last argument turns exceptions off: malformed output yields a discarded value, which
      // is not an object, so the check below reports it with the text instead of the test ending
      // in a parse error.
      const auto document = nlohmann::json::parse(run.out, nullptr, false);
      EXPECT_TRUE(document.is_object()) << c.name << ": one JSON object on stdout\n" << run.out;
    }
  }
}

TEST_F(OutputStreams, AFailureSaysWhyOnStderrOnly) {
  const std::vector<Case> cases = {
      {"import of a missing file", {"import", "@/none.gxzb", "--project-no", "X"}, 1},
      {"import-headless of a missing file", {"import-headless", "@/none.gxtb", "@/proj"}, 1},
      {"browse of a missing file", {"browse", "@/none.gxzb"}, 1},
      {"browse --national of a missing file", {"browse", "--national", "@/none.xml"}, 1},
      {"browse --json of a missing file", {"browse", "@/none.gxzb", "--json"}, 1},
      {"browse of an unknown sheet", {"browse", "@/t.gxzb", "--tab", "没有的表"}, 1},
      {"precheck of a missing file", {"precheck", "@/none.gxtb"}, 1},
      {"precheck --json of a missing file", {"precheck", "@/none.gxtb", "--json"}, 1},
      {"five-point of a missing tender", {"five-point", "@/none.gxzb", "@/b.gxtb"}, 1},
      {"check of a missing project", {"check", "NONE"}, 1},
      {"check --json of a missing project", {"check", "NONE", "--json"}, 1},
      {"export of a missing project", {"export", "NONE", "@/out.gxtb"}, 1},
      {"export --json of a missing project", {"export", "NONE", "@/out.gxtb", "--json"}, 1},
      {"export-unit of a missing unit", {"export-unit", "P1", "NONE"}, 1},
      {"indicators of a missing project", {"indicators", "NONE"}, 1},
      {"host-recalc of a missing project", {"host-recalc", "NONE"}, 1},
      {"project-summary of a missing project", {"project-summary", "NONE"}, 1},
      {"project-archive of a missing project", {"project-archive", "NONE"}, 1},
      {"pack-project of a missing project", {"pack-project", "NONE", "@/none.V17"}, 1},
      {"convert import of a missing archive", {"convert", "import", "@/none.V16", "--rule", "国标"}, 1},
      {"import-pricing of a missing archive", {"import-pricing", "@/none.V17", "--tender", "@/t.gxzb"}, 1},
      {"make-sample into a file as a folder", {"make-sample", "@/t.gxzb/x.gxzb"}, 1},
      {"an unknown command", {"bogus"}, 2},
      {"a missing argument", {"export", "P1"}, 2},
      {"a project number that leaves its folder", {"project-summary", "../x"}, 2},
  };
  for (const Case& c : cases) {
    const Streams run = Run(c);
    EXPECT_EQ(run.status, c.status) << c.name << "\nstdout:\n" << run.out << "stderr:\n" << run.err;
    const std::vector<std::string> errors = Lines(run.err);
    EXPECT_FALSE(errors.empty()) << c.name << ": nothing said on stderr";
    // Here "--json" may stand anywhere in the name, as in "browse --json of a missing file",
    // whereas the success test expects it at the end.
    if (std::string(c.name).find("--json") == std::string::npos) {
      // Each stderr line is looked up in stdout on its own, so one repeated line is enough to fail
      // and is named in the message.
      for (const std::string& error : errors)
        EXPECT_EQ(run.out.find(error), std::string::npos) << c.name << ": stdout repeats " << error;
      continue;
    }
    // With --json stdout holds one object, which carries the messages as well.
    const auto document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << c.name << ": one JSON object on stdout\n" << run.out;
    // A missing "messages" key falls back to an empty array and so fails just like an empty one.
    EXPECT_FALSE(document.value("messages", nlohmann::json::array()).empty()) << c.name << "\n" << run.out;
  }
}

// An export stopped by its checks' findings: the report stays on stdout with the results, and stderr
// says in one line why no file came (with --json stdout holds the one object, stderr nothing).
TEST_F(OutputStreams, AnExportStoppedByItsChecksSaysSoOnStderr) {
  const fs::path projects = shared_->path() / "root" / "用户文件";
  // Works on a copy because the fee tables are dropped below; P1 has to keep them for the tests
  // that expect its check to succeed.
  fs::copy(projects / "P1", projects / "P2", fs::copy_options::recursive);
  // Units without their fee tables: the tax-rate check finds "没有取费".
  for (const auto& entry : fs::directory_iterator(projects / "P2")) {
    // Only folders holding both files are treated as units; other entries of the project folder
    // are left alone.
    if (!fs::exists(entry.path() / "000.GC") || !fs::exists(entry.path() / "工程库.DB")) continue;
    platform::db::Connection unit;
    unit.open((entry.path() / "工程库.DB").string(), platform::db::OpenMode::kExisting);
    for (const std::string& table : unit.table_names())
      if (table.starts_with("专业_")) unit.exec("DROP TABLE " + platform::db::QuoteIdentifier(table));
  }
  const Streams text =
      Run({"stopped", {"export", "P2", "@/stopped.gxzb", "--kind", "tender", "--continue"}, 1});
  EXPECT_EQ(text.status, 1) << text.out << text.err;
  EXPECT_NE(text.out.find("导出中断!"), std::string::npos) << text.out;
  // Compares the complete list of lines, so a second message on stderr fails as well as a changed
  // one.
  EXPECT_EQ(Lines(text.err),
            std::vector<std::string>{
                "kdxml: the export stopped on the findings of its checks; no file was written"});
  EXPECT_FALSE(fs::exists(shared_->path() / "stopped.gxzb"));

  // The same target path can be used again because the first run was just shown to have written
  // nothing.
  const Streams json = Run(
      {"stopped --json", {"export", "P2", "@/stopped.gxzb", "--kind", "tender", "--continue", "--json"}, 1});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "");
  const auto document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << json.out;
  // The default is true, so an object without the key fails too: the command must state that no
  // file was written.
  EXPECT_FALSE(document.value("written", true));
}

}  // namespace

namespace {

// A project name with terminal control sequences and bidirectional controls (U+202E would show the
// rest of the line backwards), then one of 10,000 characters: the terminal gets the sequences and the
// bidirectional controls escaped and the long text cut; the JSON gets the sequences whole.
TEST_F(OutputStreams, TextFromAFileReachesTheTerminalEscapedAndCut) {
  // The string mixes a sequence that sets the terminal title, one that clears the screen, a colour
  // change introduced by the single character U+009B, and three direction controls. Ordinary
  // characters between them show that the neighbouring text survives.
  const std::string hostile = "名\x1b]0;title\x07\x1b[2J\u009b31m\u202e反\u2066向\u200f";
  const Streams set = Run({"set", {"project-archive", "P1", "--set", "工程名称=" + hostile}, 0});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("工程名称=名\\x1b]0;title\\x07\\x1b[2J\\u009b31m\\u202e反\\u2066向\\u200f\n"), std::string::npos) << set.out;
  // Depends on the run before it, which stored the name in P1. The list reads it back from the
  // installation, so escaping is checked for stored text and not just for an argument echoed at
  // once.
  const Streams list = Run({"list", {"convert", "list"}, 0});
  EXPECT_NE(list.out.find("名\\x1b]0;title\\x07\\x1b[2J\\u009b31m\\u202e反\\u2066向\\u200f"), std::string::npos) << list.out;
  for (const Streams& run : {set, list}) {
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_EQ(run.out.find("\u202e"), std::string::npos);
  }
  const Streams json = Run({"list --json", {"convert", "list", "--json"}, 0});
  const auto document = nlohmann::json::parse(json.out);
  // The parsed value must equal the original string, so the escaping done for the terminal may
  // neither alter the stored name nor reach the JSON.
  EXPECT_EQ(document["rows"][0]["工程名称"], hostile) << json.out;

  std::string long_name;
  // Even positions add 长, three bytes in UTF-8, and odd ones add "a", one byte: 5,000 × 3 + 5,000
  // × 1 = 20,000 bytes for 10,000 characters.
  for (int i = 0; i < 10000; ++i) long_name += i % 2 ? "a" : "长";
  const Streams cut = Run({"long", {"project-archive", "P1", "--set", "工程名称=" + long_name}, 0});
  EXPECT_LT(cut.out.size(), 10000u) << "the whole name takes 20,000 bytes";
  // The count is in characters, not bytes: 10,000 less the 6,000 reported leaves 4,000 shown.
  // Those take 2,000 × 3 + 2,000 = 8,000 bytes, which is why the output stays under the limit
  // checked above.
  EXPECT_NE(cut.out.find("…[6000 more characters]\n"), std::string::npos) << cut.out.substr(0, 200);
}

}  // namespace
