// The project level of an import: the project's 000.GC with its parties, the notes sheet of 编制表,
// the project tree 工程项目 and, on a control-price import, 项目_工程汇总; then every unit project is
// handed to the unit import under a folder name of its own.
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bidform/import_context.h"
#include "bidform/import_error.h"
#include "bidform/import_support.h"
#include "bidform/unit_folder_names.h"
#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/files.h"
#include "common/ini.h"
#include "common/table_defs.h"
#include "common/text_helpers.h"
#include "platform/cell.h"
#include "platform/db/transaction.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

using platform::xml::Node;

constexpr std::string_view kTreeTable = "工程项目";
constexpr std::string_view kSummaryTable = "项目_工程汇总";
constexpr std::string_view kSheetTable = "编制表";
constexpr std::string_view kNotesName = "编制说明";

// The project's work database starts as a copy of the template. A copy that failed or was cut short
// (a full disk, no right to write) ends the import here, before anything is built on that file. The
// copy is held from here on (HoldOwnFile): what the import writes into the project's work database goes
// into it, whatever another user puts at its name meanwhile.
void CopyTemplateWorkDb(const std::string& template_db, const std::string& work_db) {
  CopyFiles(template_db, work_db, false);
  if (!HoldOwnFile(work_db)) {
    const std::optional<uid_t> owner = platform::OwnerOf(platform::ResolvePath(work_db));
    if (owner && *owner != ::geteuid())
      throw bidform::ImportError(platform::ShownPath(work_db) + " is an entry of user " + platform::UserName(*owner) +
                                 ", not the copy of the template this import made: move it away and import again");
  }
  std::error_code source_error, copy_error;
  const auto source_size = platform::fs::file_size(platform::ResolvePath(template_db), source_error);
  const auto copy_size = platform::fs::file_size(platform::ResolvePath(work_db), copy_error);
  if (source_error || copy_error || source_size != copy_size)
    throw bidform::ImportError("无法把模板工作库复制为 " + platform::ShownPath(work_db) + "（磁盘空间不足或没有写入权限）");
}

// The parties' attributes and the keys of [工程档案] they are written to, in the order written: a
// later row overwrites an earlier one with the same key.
struct PartyKey {
  std::string_view attribute;
  std::string_view key;
};
constexpr PartyKey kPartyKeys[] = {
    {"招标人", "建设单位"},
    {"工程造价咨询人", "编制单位"},
    {"招标方法定代表人或其授权人", "建设单位法人"},
    {"工程造价咨询方法定代表人或其授权人", "编制单位法人"},
    {"编制人", "编制人"},
    {"复核人", "审核人"},
    {"编制时间", "编制日期"},
    {"复核时间", "审核日期"},
    {"招标控制价", "工程造价"},
    {"投标人", "施工单位"},
    {"投标工期", "工期要求"},
    {"投标保证金", "投标保证金"},
    {"质量承诺", "质量承诺"},
    {"项目经理", "项目经理"},
    {"总造价", "工程造价"},
};

std::string ProjectFile(const std::string& project_folder) { return project_folder + "\\000.GC"; }
std::string ProjectWorkDb(const std::string& project_folder) { return project_folder + "\\工程库.DB"; }
std::string ProjectSummaryDb(const std::string& project_folder) { return project_folder + "\\汇总库.DB"; }

bool IsControlPriceImport(const bidform::ImportContext& import) {
  return import.BidFormMode == BidFormMode::ImportControlPrice;
}

// A whole number written as text; blanks around it are allowed, any other text gives 0.
int WholeNumber(std::string_view text) {
  const std::string trimmed = platform::Trim(text);
  int value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
  return error == std::errc() && stop == end ? value : 0;
}

// The Sort after the last row of a table opened in Sort order (1 for an empty table).
int NextSort(platform::db::DataSet& rows) {
  if (rows.record_count() == 0) return 1;
  rows.last();
  const platform::db::Value& sort = rows.field("Sort").value();
  if (sort.is_number()) return static_cast<int>(sort.as_double()) + 1;
  return WholeNumber(sort.as_text()) + 1;
}

// The element of 建设项目 that carries the parties: the control-price file's own (file type 2), a bid
// file's, or the tender's.
std::string_view PartiesElementName(const bidform::ImportContext& import) {
  if (!IsControlPriceImport(import)) return "招标信息";
  return import.ImportedFileType == 2 ? "招标控制价信息" : "投标信息";
}

// The child of that name; a file without it is imported all the same and the user told so.
Node RequiredChild(Node parent, std::string_view name, ImportIssues& issues) {
  Node child = parent.Child(name);
  if (!child) {
    issues.NoteChanged("文件的 " + std::string(parent.Name()) + " 缺少元素 " + std::string(name) +
                       "，其内容未导入");
  }
  return child;
}

// The project tree is what makes the folder a host project; without it the import cannot go on.
void OpenProjectTree(bidform::ImportContext& import, std::optional<RowWriter>& tree,
                     const std::string& work_db) {
  if (!OpenProjectTable(import.SqConXm, tree, work_db, kTreeTable, import.ImportReport)) {
    throw bidform::ImportError("工程库 " + platform::ShownPath(work_db) + " 中没有表 工程项目，无法建立工程树");
  }
}

// The notes text of 项目其他信息: the 属性值 of its last entry named 编制说明.
std::string NotesText(Node other_info, ImportIssues& issues) {
  std::string notes;
  for (Node entry : other_info.Children()) {
    const AttributeReader reader(entry, issues);
    if (platform::Trim(reader.Required("属性名称")) == kNotesName) notes = reader.Required("属性值");
  }
  return notes;
}

// The text cut into lines at every line break (CR LF, CR or LF) and joined again with each line
// closed by CR LF, as the sheet shows multi-line notes.
std::string AsClosedLines(std::string_view text) {
  std::string lines;
  for (const std::string& line : SplitLines(text)) lines.append(line).append("\r\n");
  return lines;
}

// Sets the notes cell in the sheet of the current 编制表 row. A sheet that is not in our format is
// left as it is and reported.
void WriteNotesCell(bidform::ImportContext& import, platform::db::DataSet& sheets, std::pair<int, int> cell,
                    const std::string& notes) {
  platform::cell::SheetDocument& sheet = import.Cell1;
  sheet.Close();
  platform::db::Field file = sheets.field("文件");
  std::string reason;
  if (!sheet.OpenBlob(file.as_text(), &reason)) {
    import.ImportReport.NoteChanged("编制表中“编制说明”的表格无法打开（" + reason +
                                    "），编制说明未写入，表格保持原样");
    return;
  }
  sheet.SetCellString(cell.first, cell.second, 0, notes);
  sheets.edit();
  file.set_value(platform::db::Value(platform::db::Blob{sheet.ToBlob()}));
  sheets.post();
  sheet.Close();
}

// 项目_工程汇总 made afresh with its root row. A summary database that is not this user's own file (none
// yet, or what another user put at its name once a replaced project's summary was set aside) is made
// new first, holding no table: the opens by name that follow find this user's file, never follow a
// link there.
void CreateProjectSummary(bidform::ImportContext& import, const std::string& summary_db) {
  if (MakeNewFileUnlessOwn(summary_db) != OwnFile::kMade) DbDropTable(summary_db, kSummaryTable);
  bidform::RequireTableMade(
      CreateTableBySpec(summary_db, std::string(kSummaryTable), std::string(kSummaryTable)), summary_db,
      kSummaryTable);
  import.SqConTmp1.close();
  std::optional<RowWriter> summary;
  if (!OpenProjectTable(import.SqConTmp1, summary, summary_db, kSummaryTable, import.ImportReport)) return;
  platform::db::Transaction transaction(import.SqConTmp1);
  summary->Append();
  summary->Set("Sort", "1");
  summary->Set("序号", "1");
  summary->Set("名称", "工程项目");
  summary->Set("备注", "工程项目");
  summary->Set("Mark", "1");
  summary->Post();
  transaction.commit();
}

// 工程项目 emptied and given its root row.
void WriteTreeRoot(bidform::ImportContext& import, const std::string& work_db) {
  import.SqConXm.close();
  std::optional<RowWriter> tree;
  OpenProjectTree(import, tree, work_db);
  DbClearQueryTable(tree->rows());
  tree->rows().open();
  tree->Append();
  tree->Set("Sort", "1");
  tree->Set("工程名称", "工程项目");
  tree->Set("金额", "");
  tree->SetInteger("LEVEL", 1);
  tree->Set("序号", "1");
  tree->SetInteger("PARENT", 0);
  tree->Post();
  import.RootItemKey = static_cast<std::int32_t>(tree->Field("KEY").as_int64());
}

// The rows of the n-th 单项工程 in 工程项目 and, on a control-price import, in 项目_工程汇总.
void AppendSingleItem(bidform::ImportContext& import, const std::string& project_folder, Node single_item,
                      int n) {
  const AttributeReader item(single_item, import.ImportReport);
  const std::string name = item.Required("工程名称");
  const std::string seq = "1." + std::to_string(n);
  {
    std::optional<RowWriter> tree;
    OpenProjectTree(import, tree, ProjectWorkDb(project_folder));
    const int sort = NextSort(tree->rows());
    tree->Append();
    tree->Set("Sort", std::to_string(sort));
    tree->Set("工程名称", name);
    tree->Set("金额", "");
    tree->SetInteger("LEVEL", 2);
    tree->Set("序号", seq);
    tree->SetInteger("PARENT", import.RootItemKey);
    tree->Post();
    import.CurrentItemKey = static_cast<std::int32_t>(tree->Field("KEY").as_int64());
  }
  if (!IsControlPriceImport(import)) return;
  std::optional<RowWriter> summary;
  if (!OpenProjectTable(import.SqConTmp1, summary, ProjectSummaryDb(project_folder), kSummaryTable,
                        import.ImportReport)) {
    return;
  }
  const int sort = NextSort(summary->rows());
  summary->Append();
  summary->Set("Sort", std::to_string(sort));
  summary->Set("序号", seq);
  summary->Set("名称", name);
  summary->Set("工程造价", item.Required("总造价"));
  summary->Set("备注", "工程项目");
  summary->Set("Mark", "2");
  summary->Post();
}

}  // namespace

void bidform::ImportConstructionProject(bidform::ImportContext& import, const std::string& project_folder,
                                        platform::xml::Node root, const std::string& project_no) {
  const std::string project_file = ProjectFile(project_folder);
  const AttributeReader project(root, import.ImportReport);
  IniWriteString(project_file, "工程版本", "工程版本", import.host_is_v17 ? "V17" : "V16");
  IniWriteString(project_file, "工程档案", "工程号", project_no);
  IniWriteString(project_file, "工程档案", "工程编号", project.Required("项目编号"));
  IniWriteString(project_file, "工程档案", "清单规范", "广西2013清单计价规范");
  IniWriteString(project_file, "工程档案", "定额规则", "工程项目");
  IniWriteString(project_file, "工程档案", "工程名称", project.Required("项目名称"));
  if (project.Has("计税方式"))
    IniWriteString(project_file, "工程档案", "计税方式", project.Optional("计税方式"));

  import.ImportedFileType = WholeNumber(project.Required("文件类型"));
  ImportProjectParties(project_folder, RequiredChild(root, PartiesElementName(import), import.ImportReport));
  ImportCompileNotes(import, project_folder, RequiredChild(root, "项目其他信息", import.ImportReport));
  // The cost is the host's to compute; what the parties carried is not kept.
  IniWriteString(project_file, "工程档案", "工程造价", "");

  if (IsControlPriceImport(import)) CreateProjectSummary(import, ProjectSummaryDb(project_folder));
  WriteTreeRoot(import, ProjectWorkDb(project_folder));

  bidform::UnitFolderNames folder_names;
  int single_items = 0;
  int k = 0;
  for (Node child : root.Children()) {
    ++k;
    if (child.Name().find(exchange_format::kSingleProjectElement) == std::string_view::npos) continue;
    ++single_items;
    AppendSingleItem(import, project_folder, child, single_items);
    int m = 0;
    for (Node unit : child.Children()) {
      ++m;
      import.CurrentItemSeq = "1." + std::to_string(single_items) + "." + std::to_string(m);
      if (import.aborted) continue;
      const bidform::UnitFolderNames::Name folder = folder_names.Take(k, m);
      if (folder.changed) {
        import.ImportReport.NoteChanged("单位工程“" + std::string(unit.AttributeValue("工程名称")) +
                                        "”的文件夹名 " + std::to_string(k) + std::to_string(m) +
                                        " 已被前面的单位工程占用，改为 " + folder.text);
      }
      ImportUnitProject(import, project_folder, unit, folder.text);
    }
  }
}

void bidform::ImportProjectParties(const std::string& project_folder, platform::xml::Node parties) {
  const std::string project_file = ProjectFile(project_folder);
  for (const PartyKey& party : kPartyKeys) {
    const platform::xml::AttributeText value = parties.Attribute(party.attribute);
    if (!value.missing) IniWriteString(project_file, "工程档案", party.key, value.text);
  }
}

void bidform::ImportCompileNotes(bidform::ImportContext& import, const std::string& project_folder,
                                 platform::xml::Node other_info) {
  import.MappingIniPath = bidform::MappingFile(import.RootFolder);
  const std::string notes = AsClosedLines(NotesText(other_info, import.ImportReport));

  // The project's work database starts as the template; nothing may hold the file it replaces.
  const std::string work_db = ProjectWorkDb(project_folder);
  import.SqConXm.close();
  import.SqConTmp1.close();
  CopyTemplateWorkDb(bidform::TemplateWorkDb(import.RootFolder), work_db);

  platform::db::DataSet sheets;
  if (!DbOpenFileTable(import.SqConTmp1, sheets, work_db, kSheetTable, "Sort")) return;
  const std::string position = IniReadString(import.MappingIniPath, "编制说明", "编制说明", "");
  const std::optional<std::pair<int, int>> cell = platform::cell::ParseCellPosition(position);
  if (!cell) {
    import.ImportReport.NoteChanged("映射文件 GxZb.QnSys 的 [编制说明] 编制说明=" + position +
                                    " 不是单元格位置(列:行)，编制说明未写入");
  }
  {
    platform::db::Transaction transaction(import.SqConTmp1);
    platform::db::Field filter = sheets.field("过滤");
    platform::db::Field name = sheets.field("名称");
    sheets.first();
    while (!sheets.eof()) {
      // Rows filtered out of a project (过滤 not blank) are dropped; the walk goes on at the next row.
      if (!platform::Trim(filter.as_text()).empty()) {
        sheets.delete_row();
        continue;
      }
      if (cell && platform::Trim(name.as_text()) == kNotesName) WriteNotesCell(import, sheets, *cell, notes);
      sheets.next();
    }
    transaction.commit();
  }
  sheets.close();
  import.SqConTmp1.close();
}
