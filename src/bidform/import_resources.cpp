// The resource summary (工料机汇总) of a control-price file into the unit's 工料机: one row per
// resource with its kind, prices, supplier, flags and the components of mixes and machines. What the
// file leaves open (kinds it has no code for, base prices, VAT rates, 三材 classes, the components of
// a mix) comes from the resource table 资源库 of the unit's quota library, read once per section and
// looked up through indices by code and by name.
#include <optional>
#include <string>
#include <string_view>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "bidform/resource_kinds.h"
#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/scoped_window.h"
#include "common/table_index.h"
#include "common/text_helpers.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"
#include "platform/xml.h"

namespace {

namespace resources = exchange_format::resources;

using platform::xml::Node;

constexpr std::string_view kProgressCaption = "正在转换工料机,请稍候...";

// The table 资源库 of a quota library, held in memory with its lookups by code and by name (each the
// first row in the library's Sort order).
class ResourceLibrary {
 public:
  // Reads 资源库 of the file through the connection, which stays on the library. Not available when
  // there is no file name, the file or the table is missing, or the file cannot be opened
  // (DbOpenFileTable has told the user then).
  ResourceLibrary(platform::db::Connection& connection, const std::string& file) {
    if (file.empty() || !DbOpenFileTable(connection, rows_, file, "资源库", "Sort")) return;
    by_code_ = TableIndex(rows_, "编号");
    by_name_ = TableIndex(rows_, "名称");
    has_vat_rate_ = rows_.has_field("增值税率");
  }

  bool available() const { return rows_.is_open(); }
  bool has_vat_rate() const { return has_vat_rate_; }

  std::optional<int> ByCode(std::string_view code) const {
    return available() ? by_code_.Find(code) : std::nullopt;
  }
  // By code first, by name when the code is not there.
  std::optional<int> ByCodeOrName(std::string_view code, std::string_view name) const {
    if (!available()) return std::nullopt;
    if (auto row = by_code_.Find(code)) return row;
    return by_name_.Find(name);
  }

  // The text of a column at a row found by a lookup.
  std::string Text(int row, std::string_view column) {
    rows_.move_to(row);
    return rows_.field(column).as_text();
  }

 private:
  platform::db::DataSet rows_;
  TableIndex by_code_;
  TableIndex by_name_;
  bool has_vat_rate_ = false;
};

// The kind of a row: from its 工料类型, else (or for any code but 主材 and 设备) the library's Mark of
// the resource found by the code before its first "." or by name.
std::string ResourceKind(const AttributeReader& read, const std::string& code, const std::string& name,
                         ResourceLibrary& library) {
  std::string kind = bidform::ResourceKindFromCode(read.Required(resources::kKind));
  if (kind == "主材" || kind == "设备") return kind;
  if (auto row = library.ByCodeOrName(bidform::KindSearchCode(code), name)) return library.Text(*row, "Mark");
  return kind;
}

// 基价 and 预算单价, and 信息价 when the unit price differs from the base price (a row without 单价
// has the unit price 0). The base price is 基价 of the file, else the library's, else 单价.
void WritePrices(RowWriter& rows, const AttributeReader& read, const std::string& code,
                 const std::string& kind, ResourceLibrary& library) {
  std::string base_price;
  if (read.Has(resources::kBasePrice))
    base_price = read.Optional(resources::kBasePrice);
  else if (auto row = library.ByCode(code))
    base_price = library.Text(*row, "基价");
  else
    base_price = read.Required(resources::kPrice);
  rows.Set("基价", base_price);
  const double base_number = LeadingNumber(base_price);

  double unit_number = 0.0;
  if (read.Has(resources::kPrice)) {
    const std::string unit_price = read.Optional(resources::kPrice);
    rows.Set("预算单价", unit_price);
    unit_number = LeadingNumber(unit_price);
  }
  if (read.Has(resources::kTaxedPrice) && rows.HasColumn("含税价"))
    rows.Set("含税价", read.Optional(resources::kTaxedPrice));
  if (unit_number != base_number && !bidform::IsPricedByComponents(kind))
    rows.SetNumber("信息价", unit_number);
}

// 增值税率 from the file, else from the library's resource found by code or by name.
void WriteVatRate(RowWriter& rows, const AttributeReader& read, const std::string& code,
                  const std::string& name, ResourceLibrary& library) {
  if (!rows.HasColumn("增值税率")) return;
  if (read.Has(resources::kVatRate)) {
    rows.Set("增值税率", read.Optional(resources::kVatRate));
  } else if (auto row = library.ByCodeOrName(code, name); row && library.has_vat_rate()) {
    rows.Set("增值税率", library.Text(*row, "增值税率"));
  }
}

// The component lines "code=quantity" of the row's children, joined by CR LF. A row lists the
// components of a mix (配比明细) or of a machine (机械组成明细); the latter makes it a machine.
std::string ComponentText(Node row, ImportIssues& issues, bool& is_machine) {
  std::string text;
  auto add_children = [&] {
    for (auto component : row.Children()) {
      AttributeReader read(component, issues);
      if (!text.empty()) text += "\r\n";
      text += read.Required(exchange_format::bill::kResourceCode) + "=" +
              read.Required(exchange_format::bill::kConsumption);
    }
  };
  if (row.Child(resources::kMixPart)) add_children();
  is_machine = static_cast<bool>(row.Child(resources::kMachinePart));
  if (is_machine) add_children();
  return text;
}

void ImportResourceRow(RowWriter& rows, Node row, ImportIssues& issues, ResourceLibrary& library) {
  AttributeReader read(row, issues);
  const std::string code = read.Required(resources::kCode);
  const std::string name = read.Required(resources::kName);
  rows.Append();
  rows.Set("编号", code);
  rows.Set("名称", name);
  rows.Set("单位", read.Required(resources::kUnit));

  const std::string kind = ResourceKind(read, code, name, library);
  rows.Set("Mark", kind);
  WritePrices(rows, read, code, kind, library);
  WriteVatRate(rows, read, code, name, library);
  rows.Set("数量", read.Required(resources::kTotalQuantity));
  rows.Set("供应方", bidform::SupplierFromCode(read.Required(resources::kSupplier)));
  rows.Set("合价", read.Required(resources::kAmount));
  rows.Field("甲评").set_bool(!read.Required(resources::kEvaluationCode).empty());
  rows.Field("输出").set_bool(RequiredBoolean(read, resources::kMainMaterial));

  std::string three_materials;
  if (auto found = library.ByCodeOrName(code, name)) three_materials = library.Text(*found, "三材");
  rows.Set("三材", three_materials);

  bool is_machine = false;
  std::string components = ComponentText(row, issues, is_machine);
  if (is_machine) rows.Set("Mark", "机械");
  // A mix the file gives without its components gets the library's; a code with a "." is a variant
  // whose components the library does not know.
  if (components.empty() && code.find('.') == std::string::npos)
    if (auto found = library.ByCode(code)) components = library.Text(*found, "材料");
  rows.Set("备注", components);
  rows.Post();
}

}  // namespace

void bidform::ImportResourceSummary(bidform::ImportContext& import, const std::string&,
                                    platform::xml::Node resources) {
  if (!resources) return;
  auto rows = OpenSectionTable(import.SqConDw, "工料机", import.ImportReport, "Sort");
  if (!rows) return;
  ResourceLibrary library(import.SqConTmp1, bidform::QuotaLibraryFile(import.RootFolder, import.QuotaRuleName,
                                                                      import.ImportReport));
  const auto items = resources.Children();
  if (items.empty()) return;

  platform::db::Transaction transaction(import.SqConDw);
  {
    const ScopedWindow progress = ScopedWindow::Progress(kProgressCaption, static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      progress.Step(static_cast<int>(i) + 1);
      ImportResourceRow(*rows, items[i], import.ImportReport, library);
    }
  }
  transaction.commit();
}
