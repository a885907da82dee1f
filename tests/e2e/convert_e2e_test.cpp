// The conversion and pricing road through the kdxml program, as a user runs it: a demo installation,
// old projects of three kinds listed and upgraded in place for a V16 host, a project archive of the
// other version imported, then a tender imported and priced from the packed control-price project.
// Every step's exit status and messages are kept in a golden transcript (the program folder written
// as <root>, file dates as <date>), and the upgraded, imported and priced projects are compared with golden digests.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_helpers.h"
#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/scratch_folder.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Every "yyyy-mm-dd" written as <date>, with the packed date that the listing puts before it.
std::string WithoutDates(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.size() >= 10 && IsDigits(rest.substr(0, 4)) && rest[4] == '-' && IsDigits(rest.substr(5, 2)) &&
        rest[7] == '-' && IsDigits(rest.substr(8, 2))) {
      if (out.ends_with(' ')) {
        const size_t digits = out.find_last_not_of("0123456789", out.size() - 2) + 1;
        if (digits < out.size() - 1) out.resize(digits);
      }
      out += "<date>";
      i += 10;
    } else {
      out += text[i++];
    }
  }
  return out;
}

class ConvertRoad {
 public:
  ConvertRoad() { Run({"init-host"}, 0); }

  const fs::path& root() const { return root_.path(); }
  fs::path Projects() const { return root() / "用户文件"; }
  std::string InRoot(const std::string& name) const { return (root() / name).string(); }
  const std::string& transcript() const { return transcript_; }

  // Runs kdxml --root <root> with the arguments, expects the exit status and notes the step.
  std::string Run(const std::vector<std::string>& arguments, int expected_status) {
    std::vector<std::string> command = {"--root", root().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    const int status = fixtures::RunKdxml(command, output);
    EXPECT_EQ(status, expected_status) << JoinText(arguments, " ") << "\n" << output;
    std::string step = "$ kdxml " + JoinText(arguments, " ") + "\n" + output + "exit " + std::to_string(status) + "\n";
    ReplaceAll(step, root().string(), "<root>");
    // The listing shows each file's date (and its packed form): the day the test runs.
    transcript_ += WithoutDates(step);
    return output;
  }

 private:
  fixtures::ScratchFolder root_;
  std::string transcript_;
};

TEST(ConvertEndToEnd, UpgradeImportAndPricingThroughTheProgram) {
  ConvertRoad road;
  const std::string projects = road.Projects().string();
  road.Run({"make-project", projects + "/旧版工程", "--version", "V2010", "--units", "2", "--items", "4"}, 0);
  road.Run({"make-project", projects + "/旧版归档.V16", "--version", "V16", "--single-unit", "--items", "4"}, 0);
  road.Run({"make-project", projects + "/新版归档.V17", "--version", "V17", "--single-unit", "--items", "4"}, 0);
  road.Run({"make-project", road.InRoot("别处.V17"), "--version", "V17", "--units", "2", "--items", "4"}, 0);

  // A V16 host lists the project folder and its own version's archives, not the newer archive.
  const std::string listed = road.Run({"convert", "list", "--json", "--host-version", "16"}, 0);
  for (const char* name : {"\"旧版工程\"", "\"旧版归档.V16\""})
    EXPECT_NE(listed.find(name), std::string::npos) << name << " not listed: " << listed;
  EXPECT_EQ(listed.find("新版归档.V17"), std::string::npos) << listed;

  road.Run({"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"}, 0);
  road.Run({"convert", "import", road.InRoot("别处.V17"), "--host-version", "16", "--rule", "国标"}, 0);

  road.Run({"make-sample", road.InRoot("招标.gxzb"), "--units", "2", "--items", "4"}, 0);
  road.Run({"make-sample", road.InRoot("控制价.gxtb"), "--control-price", "--units", "2", "--items", "4"}, 0);
  road.Run({"import-headless", road.InRoot("控制价.gxtb"), projects + "/控制价"}, 0);
  road.Run({"pack-project", "控制价", road.InRoot("控制价.V17")}, 0);
  road.Run({"import-pricing", road.InRoot("控制价.V17"), "--tender", road.InRoot("招标.gxzb"), "--project-no", "组价"}, 0);

  EXPECT_EQ(fixtures::CompareWithGolden("convert_road_transcript.txt", road.transcript()), "");
  EXPECT_EQ(fixtures::CompareProjectWithGolden("convert_upgraded_folder.txt", road.Projects() / "旧版工程"), "");
  EXPECT_EQ(fixtures::CompareProjectWithGolden("convert_upgraded_archive.txt", road.Projects() / "旧版归档"), "");
  EXPECT_EQ(fixtures::CompareProjectWithGolden("convert_imported_project.txt", road.Projects() / "别处"), "");
  EXPECT_EQ(fixtures::CompareProjectWithGolden("convert_priced_project.txt", road.Projects() / "组价"), "");
}

// The exit status says whether the job did its work: a project left alone or a pricing that found
// nothing fails the command though the job went to its end; a cancelled rule changes nothing and fails
// nothing.
TEST(ConvertEndToEnd, TheExitStatusIsWhatTheJobDid) {
  ConvertRoad road;
  const std::string projects = road.Projects().string();
  road.Run({"make-project", projects + "/好的", "--version", "V2010", "--single-unit", "--items", "2"}, 0);
  road.Run({"make-project", projects + "/半成", "--version", "V2010", "--single-unit", "--items", "2"}, 0);
  fixtures::WriteFile(road.Projects() / "半成" / "导入未完成.txt", "");
  road.Run({"make-project", road.InRoot("单个.V17"), "--version", "V17", "--single-unit", "--items", "2"}, 0);
  road.Run({"make-sample", road.InRoot("招标.gxzb"), "--units", "2", "--items", "2"}, 0);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string said;  // in what the command printed
  } cases[] = {
      {"the rule cancelled",
       {"convert", "upgrade", "--all", "--host-version", "16", "--rule", "cancel"},
       0,
       ""},
      {"a half-built project left alone",
       {"convert", "upgrade", "半成", "好的", "--host-version", "16", "--rule", "国标"},
       1,
       "not upgraded: 半成"},
      // Upgraded above for a V16 host: for a V17 host it is upgraded again.
      {"every chosen project upgraded",
       {"convert", "upgrade", "好的", "--host-version", "17", "--rule", "国标"},
       0,
       "upgraded 1 project in "},
      {"a project upgraded before",
       {"convert", "upgrade", "好的", "--host-version", "17", "--rule", "国标"},
       0,
       "nothing to change, already upgraded: 好的"},
      {"an import cancelled at the rule",
       {"convert", "import", road.InRoot("单个.V17"), "--host-version", "16", "--rule", "cancel"},
       0,
       "the quantity rule was cancelled: nothing was imported"},
      {"an archive imported",
       {"convert", "import", road.InRoot("单个.V17"), "--host-version", "16", "--rule", "国标"},
       0,
       "project imported into "},
      {"its project kept, with the options that would import it",
       {"convert", "import", road.InRoot("单个.V17"), "--host-version", "16", "--rule", "国标"},
       1,
       "未导入，工程 单个 保持原样。\nkdxml: " + projects +
           "/单个 exists; --overwrite replaces it, --target DIR imports the archive into another folder\n"},
      {"a pricing archive of one unit",
       {"import-pricing", road.InRoot("单个.V17"), "--tender", road.InRoot("招标.gxzb"), "--project-no",
        "组价"},
       1,
       "不是多个单位工程的工程项目"},
  };
  for (const auto& c : cases) {
    std::string output;
    std::vector<std::string> command = {"--root", road.root().string()};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(fixtures::RunKdxml(command, output), c.status) << c.name << "\n" << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << c.name << "\n" << output;
  }
}

// A full disk while the archiver unpacks is no fault of the archive: the message names the archive and
// the cause instead of "工程文件不正确！", and the archive stays with nothing left beside it. The
// projects folder lies on a small file system of its own, mounted in a namespace of the command alone.
TEST(ConvertEndToEnd, AFullDiskWhileUnpackingNamesTheArchiveAndTheCause) {
  ConvertRoad road;
  road.Run({"make-project", road.InRoot("满.V16"), "--version", "V16", "--units", "2", "--items", "40"}, 0);
  const std::optional<std::string> unshare = platform::FindProgram("unshare");
  if (!unshare) GTEST_SKIP() << "no unshare";
  const std::uintmax_t archive_size = fs::file_size(road.root() / "满.V16");
  const std::string script = "mount -t tmpfs -o size=" + std::to_string(archive_size / 1024 + 48) +
                             "k tmpfs \"$1\" || exit 77\n"
                             "cp \"$2\" \"$1\"/ || exit 78\n"
                             "\"$3\" --root \"$4\" convert upgrade 满.V16 --host-version 16 --rule 国标\n"
                             "status=$?\n"
                             "echo \"left: $(ls -A \"$1\" | tr '\\n' ' ')\"\n"
                             "exit $status\n";
  const platform::RunResult run = platform::RunProgram(
      *unshare, {"-m", "--propagation", "private", "sh", "-c", script, "sh", road.Projects().string(),
                 (road.root() / "满.V16").string(), KDXML_HOST_PATH, road.root().string()});
  if (run.exit_code == 77) GTEST_SKIP() << "no file system can be mounted here: " << run.output;
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("满.V16"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("磁盘空间不足"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("工程文件不正确"), std::string::npos) << run.output;
  const std::size_t left = run.output.find("left: ");
  ASSERT_NE(left, std::string::npos) << run.output;
  const std::string left_names = run.output.substr(left, run.output.find('\n', left) - left) + " ";
  EXPECT_NE(left_names.find(" 满.V16 "), std::string::npos) << left_names;
  EXPECT_EQ(left_names.find(".kdxml-"), std::string::npos) << left_names;
}

}  // namespace
