// kdxml browse: a file opened in the browse window as a user opens it, the window's messages printed,
// and the staging database named at the end.
#include <iostream>
#include <memory>
#include <string>

#include "browse/readztb.h"
#include "browse/readztb_gb.h"
#include "browse/staging_folder.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_session.h"
#include "platform/paths.h"
#include "platform/ui_batch.h"

namespace kdxml_host {

namespace {

struct BrowseOptions {
  std::string file;
  bool national = false;
  int slot = 0;
};

// The regional window loads through OpenZtbFile (the pre-check window's road, which takes a slot);
// the national one through its open button, the file given to its open dialog.
bool LoadInWindow(const BrowseOptions& browse, platform::ui::BatchBackend& batch, std::string& staging_dir) {
  if (browse.national) {
    browse::TFormReadZtb_Gb window;
    window.FormShow();
    platform::ui::BatchAnswer open;
    open.kind = platform::ui::PromptKind::kOpenFile;
    open.reply.accepted = true;
    open.reply.value = browse.file;
    batch.Add(open);
    window.RzBitBtn1Click();
    staging_dir = window.StagingDir;
    return window.LoadOk == 1;
  }
  browse::TFormReadZtb window;
  window.FormShow();
  window.ViewerSlot = browse.slot;
  window.OpenZtbFile(browse.file);
  staging_dir = window.StagingDir;
  return window.LoadOk == 1;
}

}  // namespace

void AddBrowseCommand(CLI::App& app, HostOptions& options) {
  auto* command = app.add_subcommand("browse", "load an exchange file into the browse window's staging database");
  auto browse = std::make_shared<BrowseOptions>();
  command->add_option("FILE", browse->file, "the exchange file (regional by default)")->required();
  command->add_flag("--national", browse->national, "a filing file of the national standard");
  command->add_option("--slot", browse->slot, "the viewer slot that ends the staging folder's name (regional)")
      ->check(CLI::Range(0, 1));
  command->callback([&options, browse] {
    const std::string root = RequireRoot(options);
    platform::ui::BatchBackend batch;
    HostUi ui(batch);
    LoadHostSettings(root);
    std::string staging_dir;
    const bool loaded = LoadInWindow(*browse, batch, staging_dir);
    if (!staging_dir.empty()) {
      std::cout << "staging: " << platform::PathText(platform::ResolvePath(browse::StagingDbPath(staging_dir)))
                << "\n";
    }
    options.exit_code = loaded ? 0 : 1;
  });
}

}  // namespace kdxml_host
