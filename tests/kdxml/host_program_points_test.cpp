// The host program writes only where it is told and says what it did where a user looks for it: one
// table of commands per rule, each run as a user runs it (its own working folder, stdout and stderr
// apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "common/ini.h"
#include "fixtures/ended_process.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::WriteFile;

// What one run of the program left behind. The streams stay separate because many tests check
// which of the two carries a text. The status starts at -1, which is also what the stopped-import
// test expects from a run cut off by KDXML_CRASH_AFTER.
struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A program folder made by init-host, with a tender, a bid and a control-price sample beside it.
class HostProgramPoints : public ::testing::Test {
 protected:
  // Each test gets its own installation and samples, so tests may damage them freely. A failed
  // ASSERT here keeps the test body from running on a folder that was not made.
  void SetUp() override {
    // This must come first: init-host accepts a missing or empty folder only, and the samples are
    // written beside the program folder, not into it.
    ASSERT_EQ(Kdxml({"--root", Root(), "init-host"}).status, 0);
    fixtures::WriteSample(tender, fixtures::SmallSample(hostgen::SampleKind::kTender));
    fixtures::WriteSample(bid, fixtures::SmallSample(hostgen::SampleKind::kBid));
    fixtures::WriteSample(control_price, fixtures::SmallSample(hostgen::SampleKind::kControlPrice));
  }

  // Runs kdxml in `directory` (the scratch folder by default), terminal input from `input`, with the
  // settings given besides.
  HostRun Kdxml(const std::vector<std::string>& arguments, const fs::path& directory = {}, const std::string& input = "",
                const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    fixtures::KdxmlIo io;
    // The input file is written for each run, even when empty. Otherwise a run would read the
    // answers of an earlier one, and with an empty file a command that asks meets the end of its
    // input.
    io.input = scratch.path() / "input.txt";
    WriteFile(io.input, input);
    // The three file names are reused by all runs, so a run's texts must be read before the next
    // run starts. ListingOf leaves out the same names; a new file added here must be added there
    // too.
    io.output = scratch.path() / "out.txt";
    io.error = scratch.path() / "err.txt";
    // The working folder decides what relative arguments mean. With the default, a row can write
    // 招标.gxzb or 程序/工作库 for things in the scratch folder.
    io.directory = directory.empty() ? scratch.path() : directory;
    // The folder standing for drive C lies in the scratch folder as well, so that what a run puts
    // there stays within the test and is seen by ListingOf.
    io.environment = {{"KDXML_DRIVE_C", (scratch.path() / "c").string()}};
    // The caller's settings are added after the fixed one and hold for this run only; the next
    // call starts again without them.
    io.environment.insert(io.environment.end(), settings.begin(), settings.end());
    HostRun run;
    run.status = fixtures::RunKdxml(arguments, io);
    run.out = ReadFile(io.output);
    run.err = ReadFile(io.error);
    return run;
  }
  // kdxml --root ROOT ARGUMENTS...
  HostRun OnRoot(std::vector<std::string> arguments) {
    // The vector is a copy, so a table row stays as written and can be used again, for instance
    // with --overwrite added.
    arguments.insert(arguments.begin(), {"--root", Root()});
    return Kdxml(arguments);
  }
  // Text forms of the paths, since arguments and expected messages are both built as strings and
  // must agree letter by letter.
  std::string Root() const { return root.string(); }
  std::string InScratch(const std::string& name) const { return (scratch.path() / name).string(); }

  // The scratch folder must stay the first field: members are initialised in the order they are
  // declared, and the paths below call scratch.path() in their initialisers.
  fixtures::ScratchFolder scratch;
  // Only a path at this point. The folder itself appears when SetUp runs init-host.
  fs::path root = scratch.path() / "程序";
  fs::path tender = scratch.path() / "招标.gxzb";
  fs::path bid = scratch.path() / "投标.gxtb";
  fs::path control_price = scratch.path() / "控制价.gxtb";
};

// Every entry under a folder but the runs' own output files, by relative path: a file with its bytes,
// a folder with "<dir>".
std::map<std::string, std::string> ListingOf(const fs::path& folder) {
  // A map sorts by name, so two listings compare equal however the file system orders its entries.
  // Keeping the bytes as values makes a file rewritten with other content show up, not just one
  // added or removed.
  std::map<std::string, std::string> listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // The name is the path relative to the folder, so only the run's files at its top are left
    // out; a file called out.txt deeper down would still be compared.
    if (name == "out.txt" || name == "err.txt" || name == "input.txt") continue;
    // Folders get an entry of their own, so that an empty folder left by a refused command counts
    // as a change too.
    listing[name] = entry.is_directory() ? "<dir>" : ReadFile(entry.path());
  }
  return listing;
}

// The names directly inside a folder, without descending. They are sorted because a directory
// iterator gives no fixed order and the tests compare with a literal list.
std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(HostProgramPoints, InitHostWritesOnlyIntoAMissingOrEmptyFolder) {
  // A folder that holds a user's file and no installation, the case where writing would mix the
  // host's files with the user's.
  const fs::path foreign = scratch.path() / "系统目录";
  WriteFile(foreign / "mine.txt", "mine");
  const fs::path here = scratch.path() / "空目录";
  fs::create_directories(here);
  const fs::path settings = root / "INIT.INI";
  // A key of the user's own is put in before the first refusal. The copy of the file's text is
  // later compared with it, and the key must also outlive --overwrite.
  IniWriteString(settings.string(), "用户设置", "颜色", "蓝");
  const std::string kept_settings = ReadFile(settings);
  // The rows build on each other: the third makes an installation in the empty folder, the fourth
  // makes another in its subfolder x, and the last asks info about the one the third made. Moving
  // the info row up would leave it without an installation.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    fs::path directory;
    int status;
    std::string said;  // in stdout on success, stderr on failure
  } cases[] = {
      {"a folder of other files", {"--root", foreign.string(), "init-host"}, {}, 1, "holds no host installation"},
      {"an installation", {"--root", Root(), "init-host"}, {}, 1, "--overwrite writes it again"},
      {"the current folder, empty", {"--root", ".", "init-host"}, here, 0, "written to " + here.string() + "\n"},
      {"a folder of the current one", {"--root", "./x", "init-host"}, here, 0, "written to " + (here / "x").string()},
      {"the current folder, not empty", {"--root", ".", "init-host"}, foreign, 1, "holds no host installation"},
      {"info on the current folder", {"--root", ".", "info"}, here, 0, "program folder: " + here.string() + "\n"},
  };
  for (const auto& c : cases) {
    const HostRun run = Kdxml(c.arguments, c.directory);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    // A refusal belongs on stderr and a result on stdout, so the text is looked for in just the
    // stream its status calls for.
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << c.name << "\n" << run.out << run.err;
  }
  // Two rows aimed at this folder, one by its full path and one as the current folder, and neither
  // may leave anything in it.
  EXPECT_EQ(EntriesOf(foreign), std::vector<std::string>{"mine.txt"}) << "nothing written among the user's files";
  EXPECT_EQ(ReadFile(settings), kept_settings) << "a refused init-host leaves the installation as it was";
  EXPECT_TRUE(fs::exists(here / "INIT.INI"));
  EXPECT_TRUE(fs::exists(here / "x" / "INIT.INI"));

  // --overwrite writes the installation again: the generator's keys come back, the user's line stays.
  IniWriteString(settings.string(), "软件设置", "工程目录", "/别处");
  // One generated key has been changed and one generated file is now missing, so the overwrite has
  // to restore both to pass.
  fs::remove(root / "ztb.db");
  const HostRun again = OnRoot({"init-host", "--overwrite"});
  EXPECT_EQ(again.status, 0) << again.err;
  // The merge is checked from both sides: the user's key 颜色 is kept, while 工程目录 goes from /别处 back
  // to the program folder's 用户文件.
  EXPECT_EQ(IniReadString(settings.string(), "用户设置", "颜色", ""), "蓝");
  EXPECT_EQ(IniReadString(settings.string(), "软件设置", "工程目录", ""), (root / "用户文件").string());
  EXPECT_TRUE(fs::exists(root / "ztb.db"));
  // The option permits replacing an installation; it does not turn a folder of other files into an
  // allowed target.
  EXPECT_EQ(Kdxml({"--root", foreign.string(), "init-host", "--overwrite"}).status, 1) << "no installation to overwrite";
}

// A unit of the project `project_folder` whose 工程库.DB lacks 算量表, as one that stops an upgrade.
void DropQuantityTables(const fs::path& project_folder) {
  // Both files must be there for a folder to count as a unit, so the project's own files and other
  // folders are passed over.
  for (const auto& entry : fs::directory_iterator(project_folder)) {
    if (!fs::exists(entry.path() / "工程库.DB") || !fs::exists(entry.path() / "000.GC")) continue;
    platform::db::Connection work;
    work.open((entry.path() / "工程库.DB").string());
    // IF EXISTS lets the helper accept a unit that has no such table, since the wanted state is
    // reached either way.
    work.exec("DROP TABLE IF EXISTS \"算量表\"");
  }
}

// Sets the date of every file of a folder, and the folder's own, so that the conversion lists it after
// the folders written today.
void AgeFolder(const fs::path& folder) {
  // The new date lies 400 days, or 9600 hours, before the folder's own, far enough back that the
  // time a test takes cannot change the order.
  const auto old = fs::last_write_time(folder) - std::chrono::hours(24 * 400);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) fs::last_write_time(entry.path(), old);
  // The folder is not among the entries its iterator yields, so its own date is set separately.
  fs::last_write_time(folder, old);
}

// The command must name the projects it cannot find before it touches any, and on a stop must tell
// which one failed and which were already done.
TEST_F(HostProgramPoints, ConvertUpgradeNamesWhatItRefusesAndWhatItDid) {
  // Two projects are needed: one imported by this program and one made in the V2010 form. Together
  // they are the 2 projects the --all row counts.
  const fs::path projects = root / "用户文件";
  ASSERT_EQ(OnRoot({"import", tender.string(), "--project-no", "导入的"}).status, 0);
  ASSERT_EQ(OnRoot({"make-project", (projects / "旧版").string(), "--version", "V2010", "--units", "1"}).status, 0);
  // The refused rows come first, because the last one upgrades 旧版 and changes the 000.GC that the
  // earlier rows expect untouched.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string said;
  } cases[] = {
      {"names that are not listed", {"convert", "upgrade", "无此1", "无此2", "--host-version", "16", "--rule", "国标"}, 1,
       "kdxml: no project 无此1, 无此2 in "},
      {"one name listed, one not", {"convert", "upgrade", "旧版", "无此1", "--host-version", "16", "--rule", "国标"}, 1,
       "no project 无此1 in "},
      {"everything, a project imported here among them", {"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"},
       0, "upgraded 2 projects in "},
  };
  for (const auto& c : cases) {
    // Read again for each row, so the comparison covers that row's run alone.
    const std::string before = ReadFile(projects / "旧版" / "000.GC");
    const HostRun run = OnRoot(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << c.name << "\n" << run.out << run.err;
    // The second row is the telling one: 旧版 exists and could be upgraded, yet the unknown name
    // beside it must keep the whole command from starting.
    if (c.status != 0) {
      EXPECT_EQ(run.out.find("升级完成"), std::string::npos) << c.name;
      EXPECT_EQ(ReadFile(projects / "旧版" / "000.GC"), before) << c.name << ": nothing ran";
    }
  }

  // A project that stops the upgrade, listed after one that is done: the stop names both.
  ASSERT_EQ(OnRoot({"make-project", (projects / "坏的").string(), "--version", "V2010", "--units", "1"}).status, 0);
  // The tables are dropped before the folder is aged. Changing the database writes to its file,
  // which would give it a new date and undo the order the test relies on.
  DropQuantityTables(projects / "坏的");
  AgeFolder(projects / "坏的");
  // Made after the damaged project was aged, this one is the newer of the two and is upgraded
  // first. That gives the message a finished project to name.
  ASSERT_EQ(OnRoot({"make-project", (projects / "新的").string(), "--version", "V2010", "--units", "1"}).status, 0);
  // Both projects are chosen by name, which leaves the ones upgraded above out of this run.
  const HostRun stopped = OnRoot({"convert", "upgrade", "新的", "坏的", "--host-version", "16", "--rule", "国标"});
  EXPECT_EQ(stopped.status, 1) << stopped.out << stopped.err;
  EXPECT_NE(stopped.err.find("kdxml: the upgrade stopped at 坏的; upgraded before it: 新的"), std::string::npos)
      << stopped.err;
}

// Each command has to look in the program folder's 用户文件, even though the settings name another
// folder that exists.
TEST_F(HostProgramPoints, EveryCommandFindsAProjectWhereTheWindowPutsIt) {
  // INIT.INI names another projects folder; the window makes its projects in the program folder's 用户文件.
  const fs::path elsewhere = scratch.path() / "别处工程";
  // The other folder is really made, so a command that followed the setting would find it usable
  // and leave traces there.
  fs::create_directories(elsewhere);
  IniWriteString((root / "INIT.INI").string(), "软件设置", "工程目录", elsewhere.string());
  const fs::path project = root / "用户文件" / "P";
  // The import has to be the first row, since the following ones look up, pack, describe and
  // recalculate the project P it makes.
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"import", tender.string(), "--project-no", "P"}, "project P imported into " + project.string() + "\n"},
      {{"convert", "list", "--json"}, "\"工程号\":\"P\""},
      {{"pack-project", "P", InScratch("P.V17")}, "project P packed into "},
      {{"project-summary", "P"}, "project P (" + project.string() + ")"},
      {{"host-recalc", "P"}, "recalculated 1 units of project P"},
      {{"info"}, "projects folder: " + (root / "用户文件").string()},
  };
  for (const auto& c : cases) {
    const HostRun run = OnRoot(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments[0] << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.arguments[0] << "\n" << run.out << run.err;
  }
  EXPECT_TRUE(fs::exists(project / "000.GC"));
  // The positive texts alone would not show a second copy or a stray file, so the folder from the
  // settings must also still be empty.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A message must speak of the arguments given. Each row therefore names a text that has to appear
// and one that must not.
TEST_F(HostProgramPoints, MessagesNameWhatTheUserTyped) {
  // P is there for the second row, where its number is taken, and for the third, where it has been
  // imported but not recalculated.
  ASSERT_EQ(OnRoot({"import", tender.string(), "--project-no", "P"}).status, 0);
  // The first row must be refused for the kind of file and not for a missing password. In the
  // other two, a double line break would mean a blank line inside the message. The last hint must
  // carry the --root of this run, so that it can be pasted as it is.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string said;
    std::string not_said;
  } cases[] = {
      {"a tender where the archive goes", {"import-pricing", tender.string(), "--tender", tender.string()},
       "is a tender file (文件类型 0), no project archive", "KDXML_ARCHIVE_PASSWORD"},
      {"a project number that is taken", {"import", tender.string(), "--project-no", "P"},
       "--project-no NUMBER gives the import another one", "\n\n"},
      {"a hint that runs as printed", {"check", "P"}, "run `kdxml --root " + Root() + " host-recalc P` first", "\n\n"},
  };
  for (const auto& c : cases) {
    const HostRun run = OnRoot(c.arguments);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_EQ(run.err.find(c.not_said), std::string::npos) << c.name << "\n" << run.err;
  }
  // 新工程 is the project folder import-pricing would make when no number is given, so its absence
  // shows that the refusal came before the import.
  EXPECT_FALSE(fs::exists(root / "用户文件" / "新工程")) << "the tender named as the archive was not imported";
}

// The import's open dialog completes a name given without an extension with its default one, also when
// only the name as given is a file: the completed name is refused and a note names the path as given.
TEST_F(HostProgramPoints, AnOpenDialogCompletesANameGivenWithoutExtension) {
  // The content is a proper tender and only the extension is missing, so a refusal can come from
  // the name alone.
  const std::string tz = InScratch("tz");
  fs::copy_file(tender, tz);
  // The completion depends on the import: the same typed name becomes tz.zbf for a tender and
  // tz.gxtb for a control price.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string completed;
  } cases[] = {
      {"a tender", {"import", tz, "--project-no", "T"}, tz + ".zbf"},
      {"a control price", {"import", tz, "--control-price", "--project-no", "T"}, tz + ".gxtb"},
  };
  for (const auto& c : cases) {
    const HostRun run = OnRoot(c.arguments);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
    // Two texts are required: the host's own message with the completed name, and the program's
    // note with the name as typed, which links the two for the user.
    EXPECT_NE(run.err.find("无法读取文件“" + c.completed + "”：文件不存在"), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find("kdxml: the open dialog completes “" + tz + "” as typed"), std::string::npos)
        << c.name << "\n" << run.err;
    EXPECT_FALSE(fs::exists(root / "用户文件" / "T")) << c.name;
  }
  // With a file under the completed name the same command succeeds, and no note is needed because
  // the completed file is the one read.
  fs::copy_file(tender, tz + ".zbf");
  const HostRun completed = OnRoot({"import", tz, "--project-no", "T"});
  EXPECT_EQ(completed.status, 0) << completed.out << completed.err;
  EXPECT_EQ(completed.err.find("completes"), std::string::npos) << completed.err;
  EXPECT_TRUE(fs::exists(root / "用户文件" / "T" / "000.GC"));
}

// Six commands that write a target follow one rule: refuse and name the target, or replace it when
// --overwrite is given.
TEST_F(HostProgramPoints, AnExistingTargetIsReplacedOnlyWithOverwrite) {
  // The project to export and pack. It is recalculated so that the export can get as far as the
  // question of the target.
  ASSERT_EQ(OnRoot({"import-headless", control_price.string(), (root / "用户文件" / "C").string()}).status, 0);
  ASSERT_EQ(OnRoot({"host-recalc", "C"}).status, 0);
  const fs::path out = scratch.path() / "已有";
  // The extension tells the loop what the target is: an empty one stands for a project folder, any
  // other for a single file.
  const struct {
    const char* name;
    std::vector<std::string> arguments;  // the target is `out` + extension
    std::string extension;
  } cases[] = {
      {"export", {"export", "C", out.string() + ".gxtb", "--kind", "control-price", "--continue"}, ".gxtb"},
      {"import-headless", {"import-headless", control_price.string(), out.string()}, ""},
      {"make-sample", {"make-sample", out.string() + ".gxzb"}, ".gxzb"},
      {"make-project", {"make-project", out.string()}, ""},
      {"make-project of an archive", {"make-project", out.string() + ".V16", "--version", "V16"}, ".V16"},
      {"pack-project", {"pack-project", "C", out.string() + ".V17"}, ".V17"},
  };
  for (const auto& c : cases) {
    const fs::path target = out.string() + c.extension;
    // import-headless and make-project share the target without an extension, so what the first of
    // them made has to go before the second is tried.
    fs::remove_all(target);
    // A folder counts as a project through its 000.GC, so the user's text is put there; for a file
    // target the file itself holds it.
    if (c.extension.empty())
      WriteFile(target / "000.GC", "user's");
    else
      WriteFile(target, "user's");
    const HostRun refused = OnRoot(c.arguments);
    EXPECT_EQ(refused.status, 1) << c.name << "\n" << refused.out << refused.err;
    EXPECT_NE(refused.err.find("kdxml: " + target.string() + " exists; --overwrite replaces it"), std::string::npos)
        << c.name << "\n" << refused.err;
    // The refusal is only complete if the old content is still there, so the file is read back and
    // not just found to exist.
    EXPECT_EQ(ReadFile(c.extension.empty() ? target / "000.GC" : target), "user's") << c.name;

    std::vector<std::string> overwrite = c.arguments;
    overwrite.push_back("--overwrite");
    const HostRun replaced = OnRoot(overwrite);
    EXPECT_EQ(replaced.status, 0) << c.name << "\n" << replaced.out << replaced.err;
    // A zero status alone could hide a command that did nothing; the user's text must have been
    // replaced as well.
    EXPECT_NE(ReadFile(c.extension.empty() ? target / "000.GC" : target), "user's") << c.name;
  }
}

// A file of the wrong kind gets a note naming its own kind and the kind the argument takes. The
// exit status is left unchecked, as these rows are about the note and not about how the command
// ends.
TEST_F(HostProgramPoints, AFileOfAnotherKindIsNoted) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string note;
  } cases[] = {
      {"a bid imported as a tender", {"import", bid.string(), "--project-no", "B"},
       "kdxml: " + bid.string() + " is a bid file (文件类型 1), where import takes a tender file (文件类型 0)"},
      {"a tender imported as a control price", {"import", tender.string(), "--control-price", "--project-no", "T"},
       " is a tender file (文件类型 0), where import --control-price takes a control-price file (文件类型 2)"},
      {"five-point with the files swapped", {"five-point", bid.string(), tender.string()},
       " is a bid file (文件类型 1), where five-point TENDER takes a tender file (文件类型 0)"},
      {"a tender pre-checked as a bid", {"precheck", tender.string()},
       " is a tender file (文件类型 0), where precheck BID takes a bid file (文件类型 1) or a control-price file"},
  };
  for (const auto& c : cases) {
    const HostRun run = OnRoot(c.arguments);
    EXPECT_NE(run.err.find(c.note), std::string::npos) << c.name << "\n" << run.err;
    // The note must stay out of stdout, where a program reading the result would take it for data.
    EXPECT_EQ(run.out.find("kdxml: "), std::string::npos) << c.name << ": the note is no result";
  }
  // The same two files in their right order are the counter-check to the swapped row: stderr has
  // to be empty.
  const HostRun right = OnRoot({"five-point", tender.string(), bid.string()});
  EXPECT_EQ(right.err, "") << "files of the kinds expected get no note";
}

// Someone who pipes the output gets results alone, and --verbose must not change them.
TEST_F(HostProgramPoints, StdoutCarriesResultsOnly) {
  const HostRun precheck = OnRoot({"precheck", bid.string(), "--tender", tender.string()});
  EXPECT_EQ(precheck.status, 0) << precheck.err;
  // Only the first line is compared, up to its line break, so the rest of the report may change
  // without breaking this test.
  EXPECT_EQ(precheck.out.substr(0, precheck.out.find('\n')), "清单单价为零 检查错误汇总：0") << precheck.out;
  EXPECT_EQ(precheck.err, "");
  const HostRun sheet = OnRoot({"browse", bid.string(), "--tab", "分部分项"});
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_TRUE(sheet.out.starts_with("分部分项 - ")) << sheet.out;

  // The same precheck as above with --verbose: stdout must match byte for byte, and the extra
  // texts are looked for on stderr.
  const HostRun verbose = OnRoot({"--verbose", "precheck", bid.string(), "--tender", tender.string()});
  EXPECT_EQ(verbose.out, precheck.out) << "progress and notices go to stderr";
  EXPECT_NE(verbose.err.find("请稍候"), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("导入完成！"), std::string::npos) << verbose.err;
}

// A notice that tells the user more than "done" is printed on stderr without --verbose; the bare
// completion notices are not.
TEST_F(HostProgramPoints, NoticesThatTellMoreThanDoneAreAlwaysPrinted) {
  // This import ends well and has nothing to add, so its completion notice is not shown.
  const HostRun import = OnRoot({"import", tender.string(), "--project-no", "P"});
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err.find("转换完毕!"), std::string::npos) << import.err;
  // An archive with a single unit, made by the program itself, serves as input for an import whose
  // notice asks the user to do something afterwards.
  const std::string archive = InScratch("旧版.V17");
  ASSERT_EQ(OnRoot({"make-project", archive, "--version", "V17", "--single-unit"}).status, 0);
  const HostRun unpacked =
      OnRoot({"convert", "import", archive, "--target", InScratch("转换"), "--host-version", "16", "--rule", "国标"});
  EXPECT_EQ(unpacked.status, 0) << unpacked.out << unpacked.err;
  // The notice is matched with its line breaks, which shows that it is passed on whole and not cut
  // after its first line.
  EXPECT_NE(unpacked.err.find("导入成功：\n请在V17软件中\n单位工程中重建取费设置正确的费率，\n"), std::string::npos)
      << unpacked.err;
  EXPECT_EQ(unpacked.out.find("导入成功"), std::string::npos) << "a notice is no result";
}

// The rows cover slips in typing and the help that answers them. A status of 2 means the command
// line itself was wrong, 1 that the host refused a well-formed command.
TEST_F(HostProgramPoints, OptionsAsPeopleTypeThem) {
  // The rows place --root themselves, because its position or absence is part of what several of
  // them test. Project P and the files named here do not exist, so a row with status 2 also shows
  // that the command line is judged before the project is looked up.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string said;  // stdout on success, stderr else
  } cases[] = {
      {"a kind mistyped", {"--root", Root(), "export", "P", "x.gxtb", "--kind", "bidd"}, 2,
       "kdxml: --kind must be tender, bid or control-price"},
      {"the kinds in the help", {"export", "--help"}, 0, "--kind must be tender, bid or control-price"},
      {"a command mistyped", {"--root", Root(), "exprot", "P", "x.gxtb"}, 2, "did you mean export?"},
      {"an option mistyped", {"--root", Root(), "export", "P", "x.gxtb", "--overwrit"}, 2, "did you mean --overwrite?"},
      {"a subcommand mistyped", {"--root", Root(), "convert", "lsit"}, 2, "did you mean list?"},
      {"--root after the command", {"info", "--root", Root()}, 0, "program folder: " + Root() + "\n"},
      {"an option of the command before it", {"--root", Root(), "--json", "check", "P"}, 2,
       "kdxml: --json is an option of the command: put it after check\n"},
      {"an option of a subcommand before it", {"--root", Root(), "convert", "--overwrite", "import", "a.V17"}, 2,
       "kdxml: --overwrite is an option of the command: put it after convert import\n"},
      {"the version", {"--version"}, 0, "kdxml 1.0.0\n"},
      {"no program folder", {"init-host"}, 2, "kdxml: "},
      {"a refusal of the host", {"--root", Root(), "pack-project", "无此", "x.V17"}, 1, "kdxml: no project 无此 in "},
  };
  for (const auto& c : cases) {
    // Kdxml is called and not OnRoot, which would put a second --root in front of the row's own.
    const HostRun run = Kdxml(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << c.name << "\n" << run.out << run.err;
    // Each line on stderr must name the program, so that it can be recognised among the output of
    // others. The exceptions are continuations of a message: a command to run, an indented line
    // and the heading of the command list.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("run `kdxml") || line.starts_with("  ") || line.starts_with("the commands")) continue;
      EXPECT_TRUE(line.starts_with("kdxml: ")) << c.name << ": " << line;
    }
  }
}

// With --json the messages must be inside the document, also when the command fails, so that a
// caller needs to read stdout only.
TEST_F(HostProgramPoints, JsonCarriesTheMessagesAndNotesShown) {
  // The project is imported and recalculated so that the export rows fail for the reason they name
  // and not for want of a project or its values.
  ASSERT_EQ(OnRoot({"import-headless", control_price.string(), (root / "用户文件" / "C").string()}).status, 0);
  ASSERT_EQ(OnRoot({"host-recalc", "C"}).status, 0);
  // In the second row the bid sample serves as the file that already exists. The rows with 无此 ask
  // for a project that is not there, one for each command that takes a project.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string message;  // a text among "messages"
  } cases[] = {
      {"an export refused for want of --continue",
       {"export", "C", InScratch("c.gxtb"), "--kind", "control-price", "--json"}, 1, "--continue answers Yes"},
      {"an export onto an existing file", {"export", "C", bid.string(), "--json"}, 1, "--overwrite replaces it"},
      {"host-recalc of a missing project", {"host-recalc", "无此", "--json"}, 1, "kdxml: no project 无此 in "},
      {"project-summary of a missing project", {"project-summary", "无此", "--json"}, 1, "kdxml: no project 无此"},
      {"indicators of a missing project", {"indicators", "无此", "--json"}, 1, "kdxml: no project 无此"},
      {"check of a missing project", {"check", "无此", "--json"}, 1, "kdxml: no project 无此"},
      {"browse of an unknown sheet", {"browse", tender.string(), "--tab", "无此表", "--json"}, 1, "kdxml: no sheet 无此表"},
  };
  for (const auto& c : cases) {
    const HostRun run = OnRoot(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    // With its last argument false the parser returns a discarded value on bad text and does not
    // throw. The check for an object then fails with the output shown, and two documents in a row
    // fail as well.
    const auto document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << c.name << ": one JSON object\n" << run.out;
    bool found = false;
    // A document without messages yields an empty array here, so the row fails as not found and no
    // exception ends the test.
    for (const auto& message : document.value("messages", nlohmann::json::array()))
      found = found || message.get<std::string>().find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.name << "\n" << run.out;
  }

  // An export that passes over a table it cannot open: the host's last line is carried too.
  for (const auto& unit : fs::directory_iterator(root / "用户文件" / "C")) {
    // Only unit folders are changed. Another folder or file in the project lacks one of the two
    // names and is skipped.
    if (!fs::exists(unit.path() / "汇总库.DB") || !fs::exists(unit.path() / "000.GC")) continue;
    platform::db::Connection summary;
    // The existing database is opened, so a wrong path cannot quietly make a new empty one and
    // leave the unit undamaged.
    summary.open((unit.path() / "汇总库.DB").string(), platform::db::OpenMode::kExisting);
    summary.exec("DROP TABLE 预算_分部和措施表");
  }
  const HostRun passed_over =
      OnRoot({"export", "C", InScratch("略.gxtb"), "--kind", "control-price", "--continue", "--json"});
  // Status 1 and written true belong together here: the file was made, but a table was passed
  // over, and the caller has to learn both.
  EXPECT_EQ(passed_over.status, 1) << passed_over.out << passed_over.err;
  const auto passed_over_json = nlohmann::json::parse(passed_over.out, nullptr, false);
  ASSERT_TRUE(passed_over_json.is_object()) << passed_over.out;
  EXPECT_TRUE(passed_over_json["written"].get<bool>()) << passed_over.out;
  // The closing remark must be the last message, after the errors it refers to as shown above.
  EXPECT_EQ(passed_over_json["messages"].back(), "kdxml: the file was written with the errors shown above (1)")
      << passed_over.out;

  // The sheet is fetched once as JSON and once as text, so the column names of the one can be held
  // against the title line of the other.
  const HostRun sheet = OnRoot({"browse", bid.string(), "--tab", "分部分项", "--json"});
  const HostRun text = OnRoot({"browse", bid.string(), "--tab", "分部分项"});
  const auto document = nlohmann::json::parse(sheet.out);
  ASSERT_FALSE(document["columns"].empty()) << sheet.out;
  // The first line of the text form is the sheet's caption, so the titles begin after the first
  // line break. The loop then searches up to the next one, which keeps a name found in a data row
  // from counting.
  const std::string titles = text.out.substr(text.out.find('\n') + 1);
  for (const auto& column : document["columns"])
    EXPECT_NE(titles.substr(0, titles.find('\n')).find(column.get<std::string>()), std::string::npos) << column;
  // 序号 must be among the columns. For OO the quotes are part of the search, so a longer name
  // containing these letters would not be mistaken for it.
  EXPECT_NE(document["columns"].dump().find("序号"), std::string::npos) << sheet.out;
  EXPECT_EQ(document["columns"].dump().find("\"OO\""), std::string::npos) << sheet.out;
}

// A button can be chosen by caption, number or designer name, and a word that fits none of them
// leads to another question, not to an end.
TEST_F(HostProgramPoints, UiOffersTheButtonsByCaptionAndNumber) {
  // Each line of the input is one answer. In the second row 不知道 is turned down with a message, and
  // the 5 after it is still taken.
  const struct {
    const char* name;
    std::string input;
    std::string said;
  } cases[] = {
      {"a caption", "退出\n", "1  导入招标文件 GXZB  (BitBtn4)"},
      {"a number after an unknown word", "不知道\n5\n", "no button “不知道” on this window"},
      {"a designer name", "SpeedButton4\n", "(SpeedButton4)"},
  };
  for (const auto& c : cases) {
    // The input goes to the file that stands in for the terminal, so each answer must be given
    // beforehand and in the order of the questions.
    const HostRun run = Kdxml({"--root", Root(), "ui"}, {}, c.input);
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.name << "\n" << run.out;
    // The search begins at the first question, marked by the word action. The window's title may
    // stand before it but not again after it, since that would mean the window was shown once more
    // after the choice.
    EXPECT_EQ(run.out.find("== 电子标 ==", run.out.find("action")), std::string::npos)
        << c.name << ": the window closed after the button chosen\n" << run.out;
  }
}

// The window on the terminal shows what the window shows after an action, tells a mistyped action and
// asks again, and an answer the input ended before is a question left unanswered (exit status 1).
TEST_F(HostProgramPoints, UiShowsTheWindowAsItStandsAndAsksAgainAfterAMistake) {
  // A bid with a fault planted: one total that does not add up.
  std::string faulty = ReadFile(bid);
  // The text includes the opening quote, so that the digit lands inside the value.
  const std::string total = "投标报价=\"";
  // A 1 is put in front of the first total: a value of 250.00, for example, would become 1250.00.
  // It stays a well-formed number, so the fault is one of arithmetic and not of reading.
  faulty.replace(faulty.find(total), total.size(), total + "1");
  const fs::path faulty_bid = scratch.path() / "有误.gxtb";
  WriteFile(faulty_bid, faulty);
  // The window's title line. Where a row expects it directly after an error message, it shows that
  // the window is printed again and goes on asking.
  const std::string precheck_window = "== 投标文件预检以及五统一检查 ==";
  // The first row opens the window, gives the bid and then the tender as answers to two buttons,
  // and starts the check; the planted fault must be counted as 1. The next two rows name a
  // component and a page that do not exist. The last one ends its input while a question is open,
  // and so exits with 1.
  const struct {
    const char* name;
    std::string input;
    int status;
    std::string said;  // in what the windows printed
  } cases[] = {
      {"the counts after 开始预检",
       "预检招投标文件\nRzBitBtn1\n" + faulty_bid.string() + "\nRzBitBtn2\n" + tender.string() + "\nRzBitBtn3\n!\n!\n", 0,
       "  计算错误检查 检查错误汇总：1\n"},
      {"a component the window has not", "预检招投标文件\nFoo=1\n!\n!\n", 0,
       "no component Foo on TFormZtbWty\n" + precheck_window},
      {"a page the window has not", "预检招投标文件\nRzPageControl1=TabSheetFb\n!\n!\n", 0,
       "RzPageControl1 on TFormZtbWty does not take the value TabSheetFb\n" + precheck_window},
      {"the end of the input at the number box", "导入招标文件 GXZB\n" + tender.string() + "\n", 1,
       "kdxml: the input ended at the question “input "},
  };
  for (const auto& c : cases) {
    const HostRun run = Kdxml({"--root", Root(), "ui"}, {}, c.input);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    // Results and messages are searched together, because a row may expect a text printed by the
    // window or one printed by the program about it.
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << c.name << "\n" << run.out << run.err;
  }
}

// A command never writes over what it reads, never lets --overwrite replace anything but one project's
// folder, takes a relative project folder as the one under the current folder, and works only in a
// program folder that holds an installation: each refusal comes before anything is written.
TEST_F(HostProgramPoints, ACommandWritesOnlyWhatItWasAskedToWrite) {
  // P is the project that the export and pack rows read, with the tender as its source.
  ASSERT_EQ(OnRoot({"import", tender.string(), "--project-no", "P"}).status, 0);
  const fs::path link = scratch.path() / "链接.gxzb";
  // The link gives the tender a second name, so comparing path texts would not notice that output
  // and input are one file.
  fs::create_symlink(tender, link);
  const fs::path projects = root / "用户文件";
  // The archive lies in the folder X that its own import would replace: overwriting the project
  // would delete the archive before it is read.
  WriteFile(projects / "X" / "X.V17", "an archive");
  // The same trap for import-pricing, whose project is called 新工程 when no number is given.
  WriteFile(projects / "新工程" / "价.V17", "an archive");
  // A folder outside the program folder with two projects and no 000.GC of its own. Replacing it
  // as if it were a project would delete both.
  const fs::path other_projects = scratch.path() / "别处";
  WriteFile(other_projects / "A" / "000.GC", "[工程档案]\n");
  WriteFile(other_projects / "B" / "000.GC", "[工程档案]\n");
  const fs::path users_files = scratch.path() / "我的文件";
  WriteFile(users_files / "a.txt", "mine");
  // An empty working folder for the rows with a relative project folder, so the results hl1 and
  // hl5 cannot be confused with anything in the scratch folder.
  const fs::path work = scratch.path() / "工作";
  const fs::path no_installation = scratch.path() / "空目录";
  fs::create_directories(work);
  fs::create_directories(no_installation);
  // Project Q has a unit 51, and both hold a 000.GC. This lets rows aim at a project's folder, at
  // a unit in it, and at a new folder beside the unit.
  WriteFile(projects / "Q" / "000.GC", "[工程档案]\n");
  WriteFile(projects / "Q" / "51" / "000.GC", "[工程档案]\n");
  // Refused before it is read: no archiver runs.
  const fs::path archive = scratch.path() / "归档.V17";
  // Plain text is enough for an archive here, since the target has to be judged before the archive
  // is opened.
  WriteFile(archive, "an archive");
  const std::string cp = control_price.string();
  // The start of the refusal shared by several rows, naming the folder and the file that was
  // missed.
  const std::string no_host = no_installation.string() + " holds no host installation (no INIT.INI)";
  // The rows fall into groups, each with its own rule, and mix refusals with two imports that
  // succeed. In the first group ./招标.GXZB and 招标.gxzb count as one file, so neither the path's
  // form nor the case of its letters may hide that the output is also the input.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string said;    // in stderr on failure, stdout on success
    // The initialisers on the last three fields let most rows stop after the expected text.
    fs::path directory = {};  // the working folder (the scratch folder when empty)
    // Where a relative argument must lead. The loop looks for the 000.GC there, which a project
    // made under another folder would not provide.
    fs::path made = {};       // on success: the project folder made, nothing else is checked
    std::vector<std::pair<std::string, std::string>> settings = {};
  } cases[] = {
      // The output is an input: the same file, through a link or spelled otherwise.
      {"a bid over its tender",
       {"export", "P", tender.string(), "--kind", "bid", "--tender", tender.string(), "--overwrite"},
       1,
       "kdxml: OUT " + tender.string() + " is the same file as --tender " + tender.string() +
           ", which the command reads"},
      {"a bid over a link to its tender",
       {"export", "P", link.string(), "--kind", "bid", "--tender", tender.string(), "--overwrite"},
       1,
       " is the same file as --tender " + tender.string()},
      {"a bid over its tender spelled otherwise",
       {"export", "P", "./招标.GXZB", "--kind", "bid", "--tender", "招标.gxzb", "--overwrite"},
       1,
       " is the same file as --tender 招标.gxzb"},
      {"a pack into its project",
       {"pack-project", "P", (projects / "P" / "P.V17").string()},
       1,
       "lies in project P " + (projects / "P").string() + ", which the command reads"},
      {"a pack over its project",
       {"pack-project", "P", (projects / "P").string(), "--overwrite"},
       1,
       "is the same file as project P"},
      {"an archive in the project its import replaces",
       {"convert", "import", (projects / "X" / "X.V17").string(), "--rule", "国标", "--overwrite"},
       1,
       "kdxml: ARCHIVE " + (projects / "X" / "X.V17").string() +
           ", which the command reads, lies in the project folder"},
      {"a pricing archive in the project the import makes",
       {"import-pricing", (projects / "新工程" / "价.V17").string(), "--tender", tender.string()},
       1,
       ", which the command reads, lies in the project folder " + (projects / "新工程").string()},
      // A relative project folder is the one under the current folder.
      {"a relative project folder",
       {"import-headless", cp, "hl1"},
       0,
       "project imported into " + (work / "hl1").string() + "\n",
       work,
       work / "hl1"},
      {"a project folder under ./",
       {"import-headless", cp, "./hl5"},
       0,
       "project imported into " + (work / "hl5").string() + "\n",
       work,
       work / "hl5"},
      // --overwrite replaces one project's folder only.
      {"the projects folder",
       {"import-headless", cp, projects.string(), "--overwrite"},
       1,
       "kdxml: " + projects.string() + " is the projects folder of the program folder"},
      {"the projects folder without --overwrite",
       {"import-headless", cp, projects.string()},
       1,
       " is the projects folder"},
      {"the program folder",
       {"import-headless", cp, Root(), "--overwrite"},
       1,
       "kdxml: " + Root() + " is the program folder"},
      {"a folder of the program folder",
       {"import-headless", cp, (root / "TMP").string(), "--overwrite"},
       1,
       " is a folder of the program folder " + Root()},
      {"a folder of the program folder spelled relative",
       {"import-headless", cp, "程序/工作库", "--overwrite"},
       1,
       " is a folder of the program folder " + Root()},
      {"a folder of projects",
       {"import-headless", cp, other_projects.string(), "--overwrite"},
       1,
       "kdxml: " + other_projects.string() +
           " holds the projects A, B, no project of its own (000.GC): --overwrite replaces a project only"},
      {"a folder of a user's files",
       {"import-headless", cp, users_files.string(), "--overwrite"},
       1,
       "kdxml: " + users_files.string() + " holds no project (000.GC): --overwrite replaces a project only"},
      // Without --overwrite: what the command takes, and no --overwrite it was not given.
      {"a folder of a user's files without --overwrite",
       {"import-headless", cp, users_files.string()},
       1,
       "kdxml: " + users_files.string() +
           " holds no project (000.GC) and is not empty: PROJECT_DIR names a new or empty folder, or a project's "
           "folder whose project the import replaces\n"},
      // Every command but init-host needs an installation in --root.
      {"convert list without an installation",
       {"--root", no_installation.string(), "convert", "list"},
       2,
       no_host},
      {"five-point without an installation",
       {"--root", no_installation.string(), "five-point", tender.string(), bid.string()},
       2,
       no_host},
      {"project-summary without an installation",
       {"--root", no_installation.string(), "project-summary", "X"},
       2,
       no_host},
      {"import without an installation",
       {"--root", no_installation.string(), "import", tender.string()},
       2,
       "`kdxml --root DIR init-host` makes one in a missing or empty folder DIR"},
      {"info on a folder of a user's files",
       {"--root", users_files.string(), "info"},
       2,
       " holds no host installation"},
      // An empty path names nothing: bad usage naming the argument, in every command.
      {"export to an empty OUT", {"export", "P", "", "--kind", "bid"}, 2, "kdxml: OUT: an empty text names no file or folder"},
      {"make-sample of an empty OUT", {"make-sample", ""}, 2, "kdxml: OUT: an empty text names no file or folder"},
      {"import-headless into an empty PROJECT_DIR", {"import-headless", cp, ""}, 2, "kdxml: PROJECT_DIR: an empty text"},
      {"import of an empty FILE", {"import", ""}, 2, "kdxml: FILE: an empty text"},
      {"import-pricing of an empty --tender",
       {"import-pricing", InScratch("X.V17"), "--tender", "", "--project-no", "E"},
       2,
       "kdxml: --tender: an empty text"},
      {"browse of an empty FILE", {"browse", ""}, 2, "kdxml: FILE: an empty text"},
      {"convert list of an empty --folder", {"convert", "list", "--folder", ""}, 2, "kdxml: --folder: an empty text"},
      // A setting that takes a number and is given none is refused before the command runs.
      {"a lock wait of no number",
       {"import", tender.string(), "--project-no", "W"},
       2,
       "kdxml: the setting KDXML_LOCK_WAIT is “abc”, where it takes a number of seconds, 0 or more",
       {},
       {},
       {{"KDXML_LOCK_WAIT", "abc"}}},
      {"a stop timer of no number",
       {"import", tender.string(), "--project-no", "W"},
       2,
       "kdxml: the setting KDXML_KILL_AFTER_US is “soon”",
       {},
       {},
       {{"KDXML_KILL_AFTER_US", "soon"}}},
      {"an archive limit of no number",
       {"convert", "list"},
       2,
       "kdxml: the setting KDXML_ARCHIVE_SECONDS is “10s”, where it takes a whole number above 0",
       {},
       {},
       {{"KDXML_ARCHIVE_SECONDS", "10s"}}},
      // What the host keeps is never written over, --overwrite or not.
      {"a tender over the program folder's INIT.INI",
       {"export", "P", (root / "INIT.INI").string(), "--kind", "tender", "--continue", "--overwrite"},
       1,
       "kdxml: OUT " + (root / "INIT.INI").string() + " is the settings file INIT.INI of the program folder " +
           Root() + "; nothing was written"},
      {"an export over another project's 000.GC",
       {"export", "P", (projects / "Q" / "000.GC").string(), "--overwrite"},
       1,
       "kdxml: OUT " + (projects / "Q" / "000.GC").string() + " lies inside the project folder " +
           (projects / "Q").string() + "; nothing was written"},
      {"a sample among the program folder's own files",
       {"make-sample", (root / "集成工具" / "GxZb.QnSys").string(), "--overwrite"},
       1,
       " lies in 集成工具, a folder of the program folder " + Root() +
           " outside 用户文件; nothing was written"},
      {"a pack into a unit's folder",
       {"pack-project", "P", (projects / "Q" / "51" / "Q.V17").string()},
       1,
       " lies inside the project folder " + (projects / "Q").string()},
      {"a sample into a project outside the program folder",
       {"make-sample", (other_projects / "A" / "样例.gxzb").string()},
       1,
       " lies inside the project folder " + (other_projects / "A").string()},
      // A project is never made inside another one's folder (in one of its units).
      {"an import into a unit's folder",
       {"import-headless", cp, (projects / "Q" / "51").string(), "--overwrite"},
       1,
       "kdxml: PROJECT_DIR " + (projects / "Q" / "51").string() + " lies inside the project folder " +
           (projects / "Q").string()},
      {"a project made in a project's folder",
       {"make-project", (projects / "Q" / "52").string(), "--overwrite"},
       1,
       "kdxml: OUT " + (projects / "Q" / "52").string() + " lies inside the project folder " +
           (projects / "Q").string()},
      // An archive's project is made as a project of its own: never a unit of another, nor among the
      // program folder's folders.
      {"an archive imported into a new folder of 用户文件",
       {"convert", "import", archive.string(), "--rule", "国标", "--target", (projects / "Q2").string()},
       1,
       "kdxml: --target " + (projects / "Q2").string() +
           " would become a project Q2 with a unit 归档 (the archive's project); --target " +
           projects.string() + ", or none, imports it as the project 归档; nothing was written"},
      {"an archive imported into a project",
       {"convert", "import", archive.string(), "--rule", "国标", "--target", (projects / "Q").string()},
       1,
       "kdxml: --target " + (projects / "Q").string() +
           " is a project folder: the archive's project would become its unit 归档"},
      {"an archive imported into a unit",
       {"convert", "import", archive.string(), "--rule", "国标", "--target",
        (projects / "Q" / "51").string()},
       1,
       " lies inside the project folder " + (projects / "Q").string() +
           ": the archive's project would become its folder " + (projects / "Q" / "51" / "归档").string()},
      {"an archive imported into a project outside the program folder",
       {"convert", "import", archive.string(), "--rule", "国标", "--target", (other_projects / "A").string()},
       1,
       " is a project folder: the archive's project would become its unit 归档; nothing was written"},
      {"an archive imported into the program folder",
       {"convert", "import", archive.string(), "--rule", "国标", "--target", Root()},
       1,
       "kdxml: --target " + Root() + " is the program folder " + Root() + "; nothing was written"},
      {"an archive imported into a folder of the program folder",
       {"convert", "import", archive.string(), "--rule", "国标", "--target", (root / "资料").string()},
       1,
       "kdxml: the project folder " + (root / "资料" / "归档").string() +
           " lies in 资料, a folder of the program folder " + Root() + " outside 用户文件"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Rows about a folder without an installation bring their own --root; the others run on the
    // fixture's program folder.
    if (arguments.front() != "--root") arguments.insert(arguments.begin(), {"--root", Root()});
    // Taken anew for each row, because the successful rows add projects that must not count
    // against the next refusal.
    const auto before = ListingOf(scratch.path());
    const HostRun run = Kdxml(arguments, c.directory, "", c.settings);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << c.name << "\n"
                                                                                   << run.out << run.err;
    // A successful row changes the folder by design, so it is only asked for its project and skips
    // the comparison below.
    if (c.status == 0) {
      EXPECT_TRUE(fs::exists(c.made / "000.GC")) << c.name;
      continue;
    }
    const auto after = ListingOf(scratch.path());
    // The whole scratch folder is compared, program folder included. That also catches a half-made
    // project, a lock or a temporary file left behind by a refused command. The listings are not
    // printed on failure, as they hold the bytes of each file.
    EXPECT_TRUE(before == after) << c.name << ": nothing written";
  }
  // After all rows the two folders most at risk are checked once more by their plain content.
  EXPECT_EQ(EntriesOf(users_files), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(fs::is_empty(no_installation));
}

// The program folder is known by its own path (INIT.INI beside 用户文件), so what the host keeps is
// refused whether or not --root names it; a refusal says where the output lies, in true words.
TEST_F(HostProgramPoints, TheHostsFilesAreRefusedWithOrWithoutRoot) {
  // Folders for two different refusals: one of the user's directly in the program folder, and one
  // in 用户文件 that holds no 000.GC and is therefore no project.
  fs::create_directories(root / "mine");
  fs::create_directories(root / "用户文件" / "导出");
  // The common end of the messages about a folder outside 用户文件; each row puts the name of the
  // folder in front of it.
  const std::string in_program =
      ", a folder of the program folder " + Root() + " outside 用户文件; nothing was written";
  // The arguments leave out --root, as the loop runs each row without it and then with it and
  // expects the same text both times.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {"a sample over INIT.INI",
       {"make-sample", (root / "INIT.INI").string(), "--overwrite"},
       "kdxml: OUT " + (root / "INIT.INI").string() +
           " is the settings file INIT.INI of the program folder " + Root()},
      {"an archive over INIT.INI",
       {"make-project", (root / "INIT.INI").string(), "--overwrite"},
       " is the settings file INIT.INI of the program folder " + Root()},
      {"a sample among the host's tools",
       {"make-sample", (root / "集成工具" / "x.gxzb").string()},
       " lies in 集成工具" + in_program},
      {"a project in the host's work folder",
       {"make-project", (root / "工作库" / "old").string(), "--version", "V16"},
       " lies in 工作库" + in_program},
      {"a project over the program folder",
       {"make-project", Root(), "--overwrite"},
       " is the program folder " + Root()},
      {"a sample in a folder of the user's in the program folder",
       {"make-sample", (root / "mine" / "x.gxzb").string()},
       "kdxml: OUT " + (root / "mine" / "x.gxzb").string() + " lies in mine" + in_program},
      {"a sample in a folder of 用户文件 that is no project",
       {"make-sample", (root / "用户文件" / "导出" / "x.gxzb").string()},
       "kdxml: OUT " + (root / "用户文件" / "导出" / "x.gxzb").string() + " lies in " +
           (root / "用户文件" / "导出").string() +
           ", a folder of 用户文件, where only project folders belong"},
  };
  for (const auto& c : cases) {
    // Without --root the program has only the output path to go by, so this pass shows that the
    // program folder is recognised from the path.
    for (const bool with_root : {false, true}) {
      std::vector<std::string> arguments = c.arguments;
      if (with_root) arguments.insert(arguments.begin(), {"--root", Root()});
      const auto before = ListingOf(scratch.path());
      // The password setting is filled in for each run, so that its absence cannot be the reason
      // why a command that makes an archive is refused.
      const HostRun run = Kdxml(arguments, {}, "", {{"KDXML_ARCHIVE_PASSWORD", "x"}});
      EXPECT_EQ(run.status, 1) << c.name << (with_root ? " with --root" : "") << "\n" << run.out << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << "\n" << run.err;
      // An output refused in one pass must not exist in the next, or the second pass would meet
      // another situation than the first.
      EXPECT_TRUE(before == ListingOf(scratch.path())) << c.name << ": nothing written";
    }
  }
}

// An import with --overwrite leaves the folder holding the file's project: the units of the project it
// replaced that the file lacks go, a unit a stop left damaged among them, and are named. They are the
// units its records name; where those cannot be read (a stop, a damaged summary), the folders named
// and filled as units. What the import does not own stays: a backup folder holding a unit's database,
// links to a folder outside (one named as a unit), a folder named as a unit that the records do not
// name.
TEST_F(HostProgramPoints, AnImportOverAProjectLeavesTheFilesProject) {
  const fs::path three_units = scratch.path() / "三个单位.gxtb";
  hostgen::SampleOptions sample;
  // The kind matches the fixture's control price, so the later import differs from this file in
  // its units and not in its kind.
  sample.kind = hostgen::SampleKind::kControlPrice;
  // Three units against the one of the replacing file leave two to be removed. The other sizes are
  // kept at one, since they play no part here.
  sample.units = 3;
  sample.items_per_unit = 1;
  sample.quotas_per_item = 1;
  hostgen::WriteSampleFile(three_units, sample);
  // Lists the folders holding a 000.GC, sorted. The decoys made below hold just a 工程库.DB and so
  // are not counted, which keeps the expected list down to the real units.
  const auto unit_folders = [](const fs::path& project) {
    std::vector<std::string> units;
    for (const auto& entry : fs::directory_iterator(project))
      if (fs::exists(entry.path() / "000.GC")) units.push_back(entry.path().filename().string());
    std::sort(units.begin(), units.end());
    return units;
  };
  // Three states of a project to be replaced: complete, marked as stopped, and stopped with an
  // unreadable summary. The last two make the import find the units without the records.
  const fs::path whole = root / "用户文件" / "整";
  const fs::path stopped = root / "用户文件" / "停";
  const fs::path damaged = root / "用户文件" / "损";
  for (const fs::path& project : {whole, stopped, damaged}) {
    ASSERT_EQ(OnRoot({"import-headless", three_units.string(), project.string()}).status, 0);
    // The number is asserted because old_units is indexed up to 2 further down.
    ASSERT_EQ(unit_folders(project).size(), 3u);
  }
  // The names are taken from one project and used for all three, which were imported from the same
  // file.
  const std::vector<std::string> old_units = unit_folders(whole);
  const std::string first_unit = old_units.front();
  // A user's file inside the unit that stays. It is still there at the end only if that unit's
  // folder is not emptied on the way.
  WriteFile(whole / first_unit / "备注.txt", "the user's");
  WriteFile(whole / "资料" / "说明.txt", "the user's");
  // A folder named as a unit, holding a unit's database, that the records do not name.
  fs::create_directories(whole / "99");
  // This decoy is placed in the complete project alone. Its records can be read and do not name
  // 99; in the other two, a folder with such a name and a database would rightly pass for a unit.
  fs::copy_file(whole / first_unit / "工程库.DB", whole / "99" / "工程库.DB");
  // A stop left the other projects marked (by a process that no longer runs), a unit the file lacks
  // damaged, and in one the summary too.
  for (const fs::path& project : {stopped, damaged}) {
    // The mark is set in a process that has ended by the time the import runs, so the import is
    // seen as stopped and not as still going on in this test's own process.
    ASSERT_TRUE(fixtures::InEndedProcess([&] { return MarkImportStarted(project.string()); }));
    // The last unit is one that the new file lacks, so the import has to remove a unit whose
    // database it cannot open.
    WriteFile(project / old_units.back() / "工程库.DB", "no database");
  }
  WriteFile(damaged / "汇总库.DB", "no database");
  const fs::path outside = scratch.path() / "外部";
  // The link's target holds a 工程库.DB, so a folder reached through the link looks like a filled
  // unit. Deleting through it would destroy a file outside the project.
  WriteFile(outside / "工程库.DB", "the user's database");
  for (const fs::path& project : {whole, stopped, damaged}) {
    // The backup holds a real unit database under a name that is no unit's, which shows that the
    // content alone must not mark a folder for removal.
    fs::create_directories(project / "备份");
    fs::copy_file(project / first_unit / "工程库.DB", project / "备份" / "工程库.DB");
    fs::create_directory_symlink(outside, project / "外部链接");
    // This link has the name of a unit and leads to a filled folder; being a link is all that
    // tells it apart from one.
    fs::create_directory_symlink(outside, project / "22");
  }

  const struct {
    const char* name;
    fs::path project;
  } cases[] = {{"a whole project", whole},
               {"a stopped import's folder", stopped},
               {"a stopped import's folder, its summary damaged", damaged}};
  // The sorted list keeps its first name and loses the other two, and the message has to name them
  // in that order on a line of its own.
  const std::string removed =
      "\nunit folders of the replaced project removed: " + old_units[1] + ", " + old_units[2] + "\n";
  for (const auto& c : cases) {
    const HostRun run = OnRoot({"import-headless", control_price.string(), c.project.string(), "--overwrite"});
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out << run.err;
    // Comparing the full list covers both directions: the unit of the new file is there, and no
    // unit of the old project is left.
    EXPECT_EQ(unit_folders(c.project), std::vector<std::string>{first_unit}) << c.name;
    EXPECT_NE(run.out.find(removed), std::string::npos) << c.name << "\n" << run.out;
    EXPECT_TRUE(fs::exists(c.project / "备份" / "工程库.DB")) << c.name;
    // The link itself is tested, not what it leads to. A link replaced by a folder with the same
    // content would fail.
    for (const char* link : {"外部链接", "22"})
      EXPECT_TRUE(fs::is_symlink(c.project / link)) << c.name << ": " << link;
    // The mark of an unfinished import must be gone, or the project would still count as stopped
    // after a successful run.
    EXPECT_FALSE(fs::exists(c.project / "导入未完成.txt")) << c.name;
    // The damaged summary is the import's to mend or name; the project's units are what matter here.
    if (c.project == damaged) continue;
    // The folders were checked above; this asks whether the project's own records agree with them
    // and no longer list the removed units.
    const HostRun summary = OnRoot({"project-summary", c.project.filename().string(), "--json"});
    EXPECT_EQ(summary.status, 0) << c.name << "\n" << summary.out << summary.err;
    const auto listed = nlohmann::json::parse(summary.out, nullptr, false);
    ASSERT_TRUE(listed.is_object()) << summary.out;
    EXPECT_EQ(listed["units"].size(), 1u) << c.name << "\n" << summary.out;
    // The tree is checked besides the list of units: it must have one row of level 3, matching the
    // single unit left.
    EXPECT_EQ(std::count_if(listed["tree"].begin(), listed["tree"].end(),
                            [](const auto& row) { return row["level"] == 3; }),
              1)
        << c.name << "\n" << summary.out;
  }
  EXPECT_EQ(ReadFile(whole / first_unit / "备注.txt"), "the user's");
  EXPECT_EQ(ReadFile(whole / "资料" / "说明.txt"), "the user's");
  EXPECT_TRUE(fs::exists(whole / "99" / "工程库.DB"));
  // The file behind both links is read last, after all three imports, since each project linked to
  // the same folder.
  EXPECT_EQ(ReadFile(outside / "工程库.DB"), "the user's database");
}

// The two ways on from a re-import under the number of a stopped import: its folder to delete first.
TEST_F(HostProgramPoints, AReimportUnderAStoppedImportsNumberNamesTheFolderToDeleteFirst) {
  // Stopped at its second durable step, after its folder and mark were made.
  EXPECT_EQ(Kdxml({"--root", Root(), "import", tender.string(), "--project-no", "S"}, {}, "",
                  {{"KDXML_CRASH_AFTER", "2"}})
                .status,
            -1);
  // This confirms that the first run stopped in the intended state. Without the mark the second
  // import would be refused for another reason, and the messages below would test nothing.
  ASSERT_TRUE(fs::exists(root / "用户文件" / "S" / "导入未完成.txt"));
  // The crash setting belonged to the first call only, so this run ends by its own decision.
  const HostRun again = OnRoot({"import", tender.string(), "--project-no", "S"});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_NE(again.err.find("kdxml: the import of project S did not end: delete its folder " +
                           (root / "用户文件" / "S").string() +
                           " and import again; or --project-no NUMBER gives the import another number"),
            std::string::npos)
      << again.err;
  // The ordinary message about a taken number would send the user only to another number and hide
  // that the folder is the rest of an unfinished import.
  EXPECT_EQ(again.err.find("the project number is taken"), std::string::npos) << again.err;
}

}  // namespace
