// The command-line host as a user runs it: the binary, its exit status and what it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::ScratchFolder;
using fixtures::WriteFile;

// Runs the kdxml binary as a separate command and checks its exit status and printed text. A test
// first prepares its installation, either by writing files straight under the root folder or by
// running init-host, make-sample and import. The fixture then feeds the command its terminal input
// from a file and hands back the status with everything printed. Commands within one test share a
// scratch folder, so later ones build on what earlier ones left on disk. The tests tell three
// outcomes apart: 0 for a finished run, 1 for a failure such as a missing project, and 2 for a
// malformed command line.
struct HostRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

// A new fixture object is built for every test, so no installation, project or captured output
// carries over from one test to the next. Within a test, each run reuses the same input and output
// paths, which is why the text is read into the result before returning.
class KdxmlTest : public ::testing::Test {
 protected:
  // Runs kdxml with the arguments (no shell), the terminal input taken from `input`.
  HostRun Kdxml(const std::vector<std::string>& arguments, const std::string& input = "") {
    // The file is written even when the input is empty: the command then meets end of input at
    // once instead of waiting on the terminal of whoever runs the tests.
    WriteFile(scratch.path() / "input.txt", input);
    fixtures::KdxmlIo io;
    io.input = scratch.path() / "input.txt";
    io.output = scratch.path() / "output.txt";
    // Puts the host's drive C inside the scratch folder, so what it creates there can be checked
    // (the ui test looks for c/Temp) and stays off the real machine.
    io.environment = {{"KDXML_DRIVE_C", scratch / "c"}};
    HostRun run;
    run.status = fixtures::RunKdxml(arguments, io);
    run.output = ReadFile(io.output);
    return run;
  }
  std::string Root() const { return root.string(); }

  // Must stay declared before the root path, whose initializer reads it: members are initialized
  // in declaration order.
  ScratchFolder scratch;
  // Only a path; the folder does not exist until a test writes a file under it, creates it or runs
  // init-host. Its non-ASCII name means that every --root argument also exercises such paths.
  fs::path root = scratch.path() / "程序";
};

TEST_F(KdxmlTest, HelpNamesTheCommands) {
  const HostRun run = Kdxml({"--help"});
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* command : {"ui", "import", "import-headless", "project-summary", "--root"}) {
    EXPECT_NE(run.output.find(command), std::string::npos) << command;
  }
}

// None of these runs has an installation to work on, since the root folder is never created here.
// Status 2 therefore comes from the command line alone.
TEST_F(KdxmlTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Kdxml({"ui"}).status, 2) << "no program folder";
  EXPECT_EQ(Kdxml({"--root", Root(), "no-such-command"}).status, 2);
  EXPECT_EQ(Kdxml({"--root", Root(), "project-summary", "../x"}).status, 2);
}

// Every command that takes a project number refuses one that is not a folder name alike, before it
// looks for the project.
TEST_F(KdxmlTest, ANumberThatIsNoFolderNameIsAUsageErrorSaidOneWay) {
  // The root exists but holds no project, so a command that looked first would report a missing
  // project with status 1. The export-unit row with "p" and "a/u" shows the same for units: the
  // unit is refused although project p does not exist either.
  fs::create_directories(root);
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"check", "../x"}, "NUMBER: a project number is one folder name: ../x"},
      {{"export", "a/b"}, "NUMBER: a project number is one folder name: a/b"},
      {{"export-unit", "..", "u"}, "NUMBER: a project number is one folder name: .."},
      {{"export-unit", "p", "a/u"}, "UNIT: a unit number is one folder name: a/u"},
      {{"host-recalc", "../x"}, "NUMBER: a project number is one folder name: ../x"},
      {{"indicators", "."}, "NUMBER: a project number is one folder name: ."},
      {{"pack-project", "../x", "out.V17"}, "NUMBER: a project number is one folder name: ../x"},
      {{"project-archive", "../x"}, "NUMBER: a project number is one folder name: ../x"},
      {{"project-summary", "../x"}, "NUMBER: a project number is one folder name: ../x"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--root", Root()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = Kdxml(arguments);
    EXPECT_EQ(run.status, 2) << c.arguments[0] << "\n" << run.output;
    // The message and the help hint must be adjacent lines. For the first row the text sought is
    // "kdxml: NUMBER: a project number is one folder name: ../x", a newline, then "run `kdxml
    // check --help`", the command name coming from the first argument.
    EXPECT_NE(run.output.find("kdxml: " + c.said + "\nrun `kdxml " + c.arguments[0] + " --help`"), std::string::npos)
        << c.arguments[0] << "\n" << run.output;
  }
}

TEST_F(KdxmlTest, UiListsTheVisibleCommandsAndRunsTheOneChosen) {
  WriteFile(root / "INIT.INI", "");  // a bare installation, its folders missing
  // The choice is typed as the control's name rather than its number; the listing below shows the
  // same command as entry 5.
  const HostRun run = Kdxml({"--root", Root(), "ui"}, "SpeedButton4\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("  1  导入招标文件 GXZB  (BitBtn4)\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  5  退    出  (SpeedButton4)\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(BitBtn1)"), std::string::npos) << "the hidden panel's commands are not offered";
  // Neither folder existed before the run, as only INIT.INI was written, so the session itself
  // must have created both.
  EXPECT_TRUE(fs::is_directory(root / "TMP"));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "c" / "Temp"));
}

// The person at the terminal ends the session; what the windows showed meanwhile, an error too, is no
// exit status.
TEST_F(KdxmlTest, UiEndsWithZeroWhenThePersonClosesItAfterAnError) {
  WriteFile(root / "INIT.INI", "");
  const std::string missing = (scratch.path() / "没有.gxzb").string();
  // The first input line picks the import command, the second answers its question for a file.
  // Input then ends, which closes the window after the error has been shown.
  const HostRun run = Kdxml({"--root", Root(), "ui"}, "BitBtn4\n" + missing + "\n");
  EXPECT_NE(run.output.find("文件不存在"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(KdxmlTest, UiMarksTheCurrentProjectWhenTheWindowCloses) {
  const fs::path project_file = root / "用户文件" / "工程一" / "000.GC";
  WriteFile(project_file, "");
  WriteFile(root / "INIT.INI", "");
  const HostRun run =
      Kdxml({"--root", Root(), "ui", "--project", "工程一"}, "");  // end of input closes the window
  EXPECT_EQ(run.status, 0) << run.output;
  // The project file is read back as raw bytes in code page 936, so the expected entry has to be
  // converted before searching; the UTF-8 literal would not match.
  EXPECT_NE(ReadFile(project_file).find(platform::Utf8ToCp936("招标文件=1")), std::string::npos);
}

TEST_F(KdxmlTest, ProjectSummaryCountsTheRowsOfEveryDatabase) {
  const fs::path project = root / "用户文件" / "001";
  WriteFile(root / "INIT.INI", "");
  fs::create_directories(project / "教学楼土建");
  {
    // The block ends the connection's lifetime before kdxml runs, so the test no longer holds the
    // database open when the command reads it. The unit database below is handled the same way.
    platform::db::Connection work;
    work.open((project / "工程库.DB").string());
    // Three rows form one chain: the whole project at level 1, a building at level 2 and a unit at
    // level 3. Only the unit row carries a folder name, which matches the subfolder created above.
    work.exec(
        R"(CREATE TABLE "工程项目"("KEY" INTEGER PRIMARY KEY, "Sort" INTEGER, "序号" TEXT, "工程名称" TEXT,
                 "LEVEL" INTEGER, "工程号" TEXT);
                 INSERT INTO "工程项目"("Sort","序号","工程名称","LEVEL","工程号") VALUES (1,'1','工程项目',1,''),
                   (2,'1.1','教学楼',2,''), (3,'1.1.1','土建',3,'教学楼土建');)");
  }
  // The unit's name in the summary, 土建, can be told from its folder, 教学楼土建, because this file
  // gives the two different values.
  WriteFile(project / "教学楼土建" / "000.GC", platform::Utf8ToCp936("[工程档案]\r\n工程名称=土建\r\n"));
  {
    platform::db::Connection unit;
    unit.open((project / "教学楼土建" / "工程库.DB").string());
    unit.exec(R"(CREATE TABLE "清单表"("名称" TEXT); INSERT INTO "清单表" VALUES ('a'),('b'),('c');)");
  }
  const HostRun run = Kdxml({"--root", Root(), "project-summary", "001", "--json"});
  EXPECT_EQ(run.status, 0) << run.output;
  // The parts are compared as plain text, so they also fix the key order and the compact spacing
  // of the JSON. Both databases report 3 rows: three project rows in one, the values a, b and c in
  // the other.
  for (const char* part :
       {R"({"seq":"1.1","name":"教学楼","level":2})", R"({"folder":"教学楼土建","name":"土建"})",
        R"({"file":"工程库.DB","tables":[{"table":"工程项目","rows":3}]})",
        R"({"file":"教学楼土建/工程库.DB","tables":[{"table":"清单表","rows":3}]})"}) {
    EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
  // 002 is a well-formed number without a project, hence status 1, where "../x" gives the usage
  // status 2.
  EXPECT_EQ(Kdxml({"--root", Root(), "project-summary", "002"}).status, 1);
}

// Wait and progress windows draw on a terminal only: a pipe or file gets none of their lines, unless
// --verbose asks for them.
TEST_F(KdxmlTest, ProgressPrintsNothingIntoAPipeUnlessVerbose) {
  const std::string tender = (scratch.path() / "招标.gxzb").string();
  const std::string bid = (scratch.path() / "投标.gxtb").string();
  // These steps use ASSERT because the runs below need the installation and both sample files;
  // going on without them would only produce misleading failures.
  ASSERT_EQ(Kdxml({"--root", Root(), "init-host"}).status, 0);
  ASSERT_EQ(Kdxml({"make-sample", tender}).status, 0);
  ASSERT_EQ(Kdxml({"make-sample", bid, "--bid"}).status, 0);
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string made;  // the line that says what the command made
  } runs[] = {
      {{"--root", Root(), "import", tender}, 0, "project 新工程 imported into "},
      {{"--root", Root(), "browse", bid}, 0, "staging: "},
      {{"--root", Root(), "precheck", bid, "--tender", tender}, 0, ""},  // the samples agree: no finding
  };
  for (const auto& run : runs) {
    const HostRun piped = Kdxml(run.arguments);
    EXPECT_EQ(piped.status, run.status) << piped.output;
    EXPECT_EQ(piped.output.find("请稍候"), std::string::npos) << run.arguments[2] << "\n" << piped.output;
    // A carriage return is how a progress line is redrawn in place on a terminal, so a single one
    // in the captured file means such a line leaked through.
    EXPECT_EQ(piped.output.find('\r'), std::string::npos) << run.arguments[2];
    // An empty expected text is found at position 0 of any output, so the precheck row is judged
    // by its status and the two checks above alone.
    EXPECT_NE(piped.output.find(run.made), std::string::npos) << piped.output;
  }
  // Repeats the browse run, the second row, with --verbose put before --root. Its progress text
  // must then arrive as an ordinary line ending in a newline.
  std::vector<std::string> verbose = {"--verbose"};
  verbose.insert(verbose.end(), runs[1].arguments.begin(), runs[1].arguments.end());
  const HostRun logged = Kdxml(verbose);
  EXPECT_NE(logged.output.find("正在导分部分项清单,请稍候...\n"), std::string::npos) << logged.output;
}

// Before the host recalculated a project its summary holds no bill: check says so first, with the
// command that mends it, and runs no check that could only fail to open the tables.
TEST_F(KdxmlTest, ACheckBeforeTheHostRecalculatedSaysSoFirst) {
  const std::string control_price = (scratch.path() / "控制价.gxtb").string();
  ASSERT_EQ(Kdxml({"--root", Root(), "init-host"}).status, 0);
  ASSERT_EQ(Kdxml({"make-sample", control_price, "--control-price", "--units", "1", "--items", "3"}).status,
            0);
  ASSERT_EQ(Kdxml({"--root", Root(), "import", control_price, "--control-price", "--project-no", "P"}).status,
            0);
  const HostRun run = Kdxml({"--root", Root(), "check", "P"});
  EXPECT_EQ(run.status, 1) << run.output;
  // The captured text starts with this message, so nothing, neither a result nor another error,
  // was printed ahead of it.
  EXPECT_TRUE(run.output.starts_with("kdxml: project P has not been recalculated by the host: run `")) << run.output;
  EXPECT_NE(run.output.find(" host-recalc P` first"), std::string::npos) << run.output;
  // This text would show that a check had gone on to open the missing tables.
  EXPECT_EQ(run.output.find("打开库出错"), std::string::npos) << run.output;
}

// Where a command fails on something the user can mend, the host's note names the command or option
// that mends it.
TEST_F(KdxmlTest, NotesNameTheCommandOrOptionThatMendsAFailure) {
  const std::string control_price = (scratch.path() / "控制价.gxtb").string();
  const std::string out = (scratch.path() / "导出.gxtb").string();
  ASSERT_EQ(Kdxml({"--root", Root(), "init-host"}).status, 0);
  ASSERT_EQ(Kdxml({"make-sample", control_price, "--control-price", "--units", "1", "--items", "3"}).status, 0);
  ASSERT_EQ(Kdxml({"--root", Root(), "import", control_price, "--control-price", "--project-no", "P"}).status, 0);
  // The rows run in order and depend on each other. Project P is refused by check and export until
  // the host-recalc row succeeds; the later export then gets past that refusal and stops on the
  // empty bidder instead. The pack-project row writes P.V17, which both convert rows read: the
  // first fails for want of --rule, the second supplies it and succeeds.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string note;
  } cases[] = {
      {{"check", "无此工程"}, 1, "kdxml: no project 无此工程 in "},
      {{"export", "无此工程", out}, 1, "kdxml: no project 无此工程 in "},
      {{"export-unit", "P", "无此单位"}, 1, "kdxml: no unit 无此单位 in project P"},
      {{"check", "P"}, 1, "run `kdxml --root " + Root() + " host-recalc P` first"},
      {{"export", "P", out, "--kind", "control-price"}, 1, "run `kdxml --root " + Root() + " host-recalc P` first"},
      {{"host-recalc", "P"}, 0, ""},
      {{"export", "P", out, "--kind", "bid", "--continue"}, 1,
       "kdxml: 投标人为空! the project property 施工单位 holds it: kdxml --root " + Root() +
           " project-archive P --set 施工单位=..."},
      {{"project-archive", "P", "--set", "没有这个键=1"}, 0, "kdxml: the system never reads the project property 没有这个键"},
      {{"pack-project", "P", (scratch.path() / "P.V17").string()}, 0, "project P packed into "},
      {{"convert", "import", (scratch.path() / "P.V17").string(), "--target", scratch.path().string()}, 1,
       "kdxml: the question “工程量小数位” needs an answer: --rule 国标|3位小数|cancel gives it"},
      {{"convert", "import", (scratch.path() / "P.V17").string(), "--target", scratch.path().string(), "--rule", "国标"},
       0, "project imported into " + (scratch.path() / "P").string()},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--root", Root()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const HostRun run = Kdxml(arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments[0] << " " << c.arguments[1] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.note), std::string::npos) << c.arguments[0] << "\n" << run.output;
    EXPECT_EQ(run.output.find("请尝试重新计算"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no such table"), std::string::npos) << run.output;
    // Said once, in the words of the question the user sees, never a window's own name.
    if (!c.note.empty()) {
      // Searches again from one character past the first hit, so a repeated note fails. Empty
      // notes are skipped because an empty string is found at nearly every position. If the note
      // is absent, npos + 1 wraps to 0 and this search finds nothing either, leaving the failure
      // to the check above.
      EXPECT_EQ(run.output.find(c.note, run.output.find(c.note) + 1), std::string::npos) << run.output;
    }
    EXPECT_EQ(run.output.find("TFormGcl"), std::string::npos) << run.output;
  }
}

TEST_F(KdxmlTest, AnUnknownCommandIsNamedWithTheCommands) {
  const HostRun run = Kdxml({"--root", Root(), "bogus"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("unknown command “bogus”"), std::string::npos) << run.output;
  // The two leading blanks and the trailing one match an entry of the command list, not a mention
  // of the name within a sentence.
  EXPECT_NE(run.output.find("  import-pricing "), std::string::npos) << run.output;
}

}  // namespace
