// `kdxml project-archive`: the project's archive keys (section 工程档案 of its 000.GC) as the host's
// project-properties window shows and edits them, e.g. the bidder, duration and project manager a
// bid export needs after a control-price import, which writes the client's side only.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/ini.h"
#include "export/archive_keys.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/terminal_text.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace kdxml_host {

namespace {

struct ProjectArchiveOptions {
  std::string number;
  std::vector<std::string> settings;  // KEY=VALUE
};

}  // namespace

void AddProjectArchiveCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand(
      "project-archive", "show the project's archive keys (工程档案 of its 000.GC), or set them as the host's project properties do");
  auto archive_options = std::make_shared<ProjectArchiveOptions>();
  command->add_option("NUMBER", archive_options->number, "the project number (folder name)")->required()->check(ProjectNumber);
  command->add_option("--set", archive_options->settings, "KEY=VALUE, written before the keys are shown (repeatable)");
  command->callback([&options, archive_options] {
    const std::string root = RequireRoot(options);
    const auto project =
        ExistingProject(options, root, archive_options->number,
                        archive_options->settings.empty() ? ProjectUse::kRead : ProjectUse::kWrite);
    if (!project) return;
    const std::string archive = platform::PathText(*project / "000.GC");
    for (const std::string& setting : archive_options->settings) {
      const auto equals = setting.find('=');
      if (equals == 0 || equals == std::string::npos)
        throw CLI::ValidationError("--set", "KEY=VALUE expected: " + setting);
      const std::string key = setting.substr(0, equals);
      const auto& read = xml_export::ProjectArchiveKeysRead();
      if (std::find(read.begin(), read.end(), key) == read.end())
        Note("the system never reads the project property " + key + "; it is written all the same");
      try {
        IniWriteString(archive, "工程档案", setting.substr(0, equals), setting.substr(equals + 1));
      } catch (const platform::IniNameError& error) {
        throw CLI::ValidationError("--set", error.what());
      }
    }
    for (const auto& [key, value] : platform::LoadIniDocument(archive).Entries("工程档案"))
      std::cout << TerminalText(key) << '=' << TerminalText(value) << '\n';
  });
}

}  // namespace kdxml_host
