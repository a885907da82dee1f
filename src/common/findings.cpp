/*
 * Collects findings in a list kept in the order first noted, with an index from a key of the three
 * texts to the position in that list, so a repeat is found without a search. Noting only appends,
 * so stored positions stay valid until both are cleared together. Fill and Message read the list
 * alone; the two functions at the end build texts for a finding's place.
 */
#include "common/findings.h"

#include <algorithm>

// The NUL between the parts keeps their borders apart: "ab" + "c" and "a" + "bc" would otherwise
// give the same key.
std::string Findings::Key(std::string_view where, std::string_view what, std::string_view text) {
  std::string key;
  key.reserve(where.size() + what.size() + text.size() + 2);
  key.append(where).append(1, '\0').append(what).append(1, '\0').append(text);
  return key;
}

void Findings::Note(std::string_view where, std::string_view what, std::string_view text) {
  // The size before the push is the position the new finding will get, so the index entry must be
  // made first.
  auto [found, added] = index_.try_emplace(Key(where, what, text), entries_.size());
  if (!added) {
    ++entries_[found->second].count;
    return;
  }
  entries_.push_back({std::string(where), std::string(what), std::string(text)});
}

void Findings::NoteOnce(std::string_view where, std::string_view what, std::string_view text) {
  auto [found, added] = index_.try_emplace(Key(where, what, text), entries_.size());
  if (added) entries_.push_back({std::string(where), std::string(what), std::string(text)});
}

void Findings::clear() {
  // Both go together: a key left in the index would point past the end of the emptied list.
  entries_.clear();
  index_.clear();
}

void Findings::Fill(platform::forms::MemTable& table, const Columns& columns) const {
  using platform::forms::FieldType;
  table.ClearFields();
  // Pairs each column name with the member it shows, so defining the fields and filling the rows
  // leave out the same columns.
  const std::pair<const std::string*, std::string Finding::*> texts[] = {
      {&columns.where, &Finding::where}, {&columns.what, &Finding::what}, {&columns.text, &Finding::text}};
  for (const auto& [name, member] : texts)
    if (!name->empty()) table.AddField(*name, FieldType::kText);
  if (!columns.count.empty()) table.AddField(columns.count, FieldType::kInteger);
  table.CreateDataSet();
  for (const Finding& finding : entries_) {
    table.Append();
    for (const auto& [name, member] : texts)
      if (!name->empty()) table.SetText(*name, finding.*member);
    if (!columns.count.empty()) table.SetNumber(columns.count, finding.count);
    table.Post();
  }
  table.First();
}

std::string Findings::Message(std::string_view heading, std::size_t max_lines) const {
  if (entries_.empty()) return {};
  std::string message;
  if (!heading.empty()) message.append(heading).append("\r\n");
  // The limit counts distinct findings, not repeats: with 5 entries and max_lines 2, two are
  // listed and the last line reports 3 more.
  const std::size_t shown = max_lines > 0 ? std::min(max_lines, entries_.size()) : entries_.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const Finding& finding = entries_[i];
    if (!finding.where.empty()) message.append(finding.where).append("：");
    message.append(finding.text);
    if (finding.count > 1) message.append("（").append(std::to_string(finding.count)).append(" 次）");
    message.append("\r\n");
  }
  if (shown < entries_.size())
    message.append("……另有 ").append(std::to_string(entries_.size() - shown)).append(" 条\r\n");
  return message;
}

std::string ElementPath(platform::xml::Node element) {
  std::vector<std::string_view> names;
  // Climbs from the element to the root, so the names are gathered innermost first and joined in
  // reverse below.
  for (platform::xml::Node node = element; node; node = node.Parent()) names.push_back(node.Name());
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path.append(*name);
  }
  return path;
}

std::string TableRow(std::string_view table, int row) {
  return std::string(table) + " 第 " + std::to_string(row) + " 行";
}
