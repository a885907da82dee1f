// A control-price project as the host leaves it: the sample builder's file of the given size imported
// through the windowless import, then recalculated by the host stand-in. Each step runs in a child
// process, so that the benchmark's own process stays as small as it started (a measured child inherits
// the resident memory of its parent).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "child_run.h"
#include "exports/exports.h"
#include "hostgen/recalc/host_recalc.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui_batch.h"
#include "scale_options.h"

namespace bench {

// The project folder <work>/用户文件/<number>, made afresh; empty when a step failed.
inline std::filesystem::path ImportRecalculatedProject(const ScaleOptions& options, int units,
                                                       const std::string& number) {
  namespace fs = std::filesystem;
  const fs::path file = options.work / (number + ".xml");
  const fs::path project = options.work / "用户文件" / number;
  fs::remove_all(project);
  const ChildRun import = RunInChild([&] {
    hostgen::SampleOptions sample;
    sample.kind = hostgen::SampleKind::kControlPrice;
    sample.units = units;
    sample.items_per_unit = options.items;
    sample.quotas_per_item = options.quotas;
    hostgen::WriteSampleFile(file, sample);
    if (!std::freopen("/dev/null", "w", stdout)) return false;  // the import's status lines
    platform::ui::BatchBackend batch;
    platform::ui::BackendScope scope(batch);
    return Zj_XmlTb(0, platform::Utf8ToCp936(options.work.string() + "/").c_str(),
                    platform::Utf8ToCp936(file.string()).c_str(), platform::Utf8ToCp936(project.string()).c_str()) == 1;
  });
  fs::remove(file);
  if (!import.ok) return {};
  const ChildRun recalculation = RunInChild([&] { return !hostgen::WriteHostRecalculation(project).empty(); });
  return recalculation.ok ? project : fs::path();
}

}  // namespace bench
