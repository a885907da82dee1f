/*
 * Registers the make-sample command and, when it runs, writes one generated exchange file to OUT.
 * CLI11 fills a shared MakeSampleArguments while it parses, then runs the callback, which turns
 * flags and lists into hostgen::SampleOptions. Rules and section names are checked first, then the
 * target path, and only then is a writer called. With --national the file comes from
 * WriteNational, which takes over just the counts typed by the user; otherwise WriteSampleFile
 * gets the whole options.
 */
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "hostgen/common/catalog.h"
#include "hostgen/samples/sample_national.h"
#include "hostgen/samples/sample_xml.h"
#include "kdxml/host_commands.h"
#include "kdxml/host_hints.h"
#include "kdxml/host_project.h"
#include "kdxml/host_session.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/system_reason.h"

namespace kdxml_host {

namespace {

struct MakeSampleArguments {
  std::string file;
  bool control_price = false;
  bool bid = false;
  bool national = false;
  bool simple_tax = false;
  bool overwrite = false;
  std::string rules;                  // comma-separated quota rules; empty: the catalog's own
  std::vector<std::string> sections;  // element names; empty: every section
  hostgen::SampleOptions sample;
};

// The sections named by their element names; gives the first name that is none, else "".
std::string TakeSections(const std::vector<std::string>& names, std::vector<hostgen::UnitSection>& sections) {
  // Emptied first because names are appended as they are found. With an unknown second name the
  // list already holds the first section when the function returns, so a caller must stop on a
  // non-empty result.
  sections.clear();
  for (const std::string& name : names) {
    const auto& all = hostgen::AllUnitSections();
    const auto found = std::find_if(all.begin(), all.end(), [&](hostgen::UnitSection section) {
      return hostgen::SectionElementName(section) == name;
    });
    if (found == all.end()) return name;
    sections.push_back(*found);
  }
  return {};
}

// A national filing file with the counts given on the command line.
void WriteNational(const MakeSampleArguments& arguments, const CLI::App& command) {
  // The fields of arguments.sample hold a default even when their option was not typed, so
  // command.count decides what is copied. With only --units 5 given, units becomes 5 and the other
  // two counts keep the defaults of NationalSampleOptions.
  hostgen::NationalSampleOptions national;
  if (command.count("--units") > 0) national.units = arguments.sample.units;
  if (command.count("--items") > 0) national.items_per_unit = arguments.sample.items_per_unit;
  if (command.count("--quotas") > 0) national.quotas_per_item = arguments.sample.quotas_per_item;
  hostgen::WriteNationalSampleFile(std::filesystem::absolute(platform::ResolvePath(arguments.file)), national);
}

}  // namespace

void AddMakeSampleCommand(CLI::App& app, HostOptions& options) {
  // CLI11 writes into these fields during parsing, after this function has returned. The callback
  // holds a copy of the shared pointer, which keeps them alive; options is held by reference and
  // must outlive the parse.
  auto arguments = std::make_shared<MakeSampleArguments>();
  auto* command = app.add_subcommand("make-sample", "write a sample exchange file (tender by default)");
  command->add_option("OUT", arguments->file, "the file to write")->required();
  auto* control_price =
      command->add_flag("--control-price", arguments->control_price, "a control-price file instead of a tender");
  // Both flags choose the same sample.kind, so CLI11 is told to reject them together.
  command->add_flag("--bid", arguments->bid, "a bid file (文件类型 1 with 投标信息) instead of a tender")
      ->excludes(control_price);
  auto* national = command->add_flag("--national", arguments->national,
                                     "a filing file of the national standard (root ConstructionProject) instead");
  command->add_option("--units", arguments->sample.units, "单位工程 in the file, two per 单项工程")
      ->check(CLI::Range(1, 100000));
  command->add_option("--items", arguments->sample.items_per_unit, "bill items per unit")
      ->check(CLI::Range(0, 10000000));
  command->add_option("--quotas", arguments->sample.quotas_per_item, "quota rows per bill item")
      ->check(CLI::Range(0, 100));
  command->add_flag("--simple-tax", arguments->simple_tax, "units of the 简易计税法 (default 一般计税法)");
  command->add_option("--units-per-group", arguments->sample.units_per_single_item, "单位工程 per 单项工程 (default 2)")
      ->check(CLI::Range(1, 100000));
  command->add_option("--rules", arguments->rules,
                      "quota rules the units take in turn, comma-separated (建筑2013,安装2015,...; default 建筑2013)")
      ->excludes(national);
  command->add_option("--section", arguments->sections,
                      "only this section of each unit, by element name (repeatable; default every one)");
  command->add_flag("--overwrite", arguments->overwrite, "replace an existing OUT");
  command->callback([arguments, command, &options] {
    // With neither flag given, kind keeps the default of SampleOptions.
    if (arguments->control_price) arguments->sample.kind = hostgen::SampleKind::kControlPrice;
    if (arguments->bid) arguments->sample.kind = hostgen::SampleKind::kBid;
    if (arguments->simple_tax) arguments->sample.tax_method = hostgen::TaxMethod::kSimple;
    // Empty pieces are dropped: "建筑2013,,安装2015" gives two rules, and a missing --rules leaves the
    // list empty.
    for (const std::string& rule : SplitText(arguments->rules, ","))
      if (!rule.empty()) arguments->sample.quota_rules.push_back(rule);
    // Thrown outside the try block below, so it reaches CLI11 as bad usage and not as a failed
    // write.
    if (const std::string unknown = hostgen::UnknownQuotaRules(arguments->sample.quota_rules);
        !unknown.empty())
      throw CLI::ValidationError("--rules", unknown);
    if (!arguments->sections.empty()) {
      if (const std::string unknown = TakeSections(arguments->sections, arguments->sample.sections); !unknown.empty())
        return RefuseCommand(options, "no section " + unknown);
    }
    const auto file = std::filesystem::absolute(platform::ResolvePath(arguments->file));
    // The first check that refuses ends the chain, so one reason is reported. All of them come
    // before a writer opens the target.
    if (RefuseHostFile(options, {file, "OUT"}) || RefuseFolderOutput(options, file) ||
        RefuseExistingTarget(options, file, arguments->overwrite))
      return;
    try {
      if (arguments->national)
        WriteNational(*arguments, *command);
      else
        hostgen::WriteSampleFile(file, arguments->sample);
      // Reached only when the writer returned without throwing.
      std::cout << "sample written to " << platform::PathText(file) << "\n";
    } catch (const std::exception& e) {
      RefuseCommand(options, platform::FailureText(e));
    }
  });
}

}  // namespace kdxml_host
