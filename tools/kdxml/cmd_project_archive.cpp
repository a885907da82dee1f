// `kdxml project-archive`: the project's archive keys (section 工程档案 of its 000.GC) as the host's
// project-properties window shows and edits them, e.g. the bidder, duration and project manager a
// bid export needs after a control-price import, which writes the client's side only.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ini.h"
#include "export/archive_keys.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "kdxml/terminal_text.h"
#include "platform/ini.h"
#include "platform/shared_folders/paths.h"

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
    // The keys go into the 000.GC through a new file renamed over it.
    const platform::PlannedChange replaced{platform::Change::kReplaceEntry, platform::ResolvePath(archive)};
    if (!archive_options->settings.empty() && RefuseProjectChanges(options, *project, {&replaced, 1})) return;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& setting : archive_options->settings) {
      const auto equals = setting.find('=');
      if (equals == 0 || equals == std::string::npos)
        throw CLI::ValidationError("--set", "KEY=VALUE expected: " + setting);
      entries.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    }
    // Every key in one write of the file: a failure leaves it as it was, never some keys set.
    if (!entries.empty()) {
      try {
        platform::UpdateIniFile(
            archive,
            [&entries](platform::IniDocument& document) {
              bool changed = false;
              for (const auto& [key, value] : entries) changed |= document.SetValue("工程档案", key, value);
              return changed;
            },
            true);
      } catch (const platform::IniNameError& error) {
        throw CLI::ValidationError("--set", error.what());
      }
      // The keys went into the folder held: shown as set only where that folder still stands at its name.
      if (RefuseWorkNotAtItsName(options)) return;
    }
    const auto& read = xml_export::ProjectArchiveKeysRead();
    for (const auto& [key, value] : entries)
      if (std::find(read.begin(), read.end(), key) == read.end())
        Note("the system never reads the project property " + key + "; it is written all the same");
    for (const auto& [key, value] : platform::LoadIniDocument(archive).Entries("工程档案"))
      std::cout << TerminalText(key) << '=' << TerminalText(value) << '\n';
  });
}

}  // namespace kdxml_host
