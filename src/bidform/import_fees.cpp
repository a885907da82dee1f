// The fee standards of a unit: its GxZb.Gf (取费标准ID -> name and professional fee table, unit-price
// fee table -> quota name) and the fee-table sections of its 000.gc, with the host's fee-table names
// taken from the mapping file.
#include <charconv>
#include <string>
#include <string_view>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "common/exchange_format.h"
#include "common/ini.h"
#include "common/text_helpers.h"
#include "platform/db/column_type.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

// Writes one INI entry whose key comes from the exchange file or the mapping file. A key that the INI
// layer refuses (it would forge another entry or section) is left out and reported; the other entries
// of the fee standards are still written.
class FeeIniWriter {
 public:
  explicit FeeIniWriter(ImportIssues& issues) : issues_(&issues) {}

  void operator()(const std::string& file, std::string_view section, const std::string& key,
                  const std::string& value) const {
    try {
      IniWriteString(file, section, key, value);
    } catch (const platform::IniNameError&) {
      issues_->NoteChanged("取费标准：“" + key + "”不能作为[" + std::string(section) + "]的键名，该项未写入");
    }
  }

 private:
  ImportIssues* issues_;
};

// The fee standard's name as GxZb.Gf can hold it: readers split the value at its first "|", and a
// line break would change the name on disk. Both are replaced (by "｜" and a blank) and reported.
std::string StorableFeeStandardName(const std::string& name, ImportIssues& issues) {
  std::string cleaned = name;
  ReplaceAll(cleaned, "\r\n", " ");
  ReplaceAll(cleaned, "\r", " ");
  ReplaceAll(cleaned, "\n", " ");
  ReplaceAll(cleaned, "|", "｜");
  if (cleaned != name) issues.NoteChanged("取费标准名称“" + name + "”含有“|”或换行，已改为“" + cleaned + "”");
  return cleaned;
}

// 是否默认取费 as the exchange file writes it ("true"/"false"). A missing attribute is false (and
// noted by the reader); a text that is no Boolean is false and reported.
bool ReadIsDefault(const AttributeReader& attributes, ImportIssues& issues) {
  const std::string text = attributes.Required(exchange_format::fee_standard::kIsDefault);
  bool converted = true;
  const auto value = platform::db::ConvertText(platform::db::Storage::kBoolean, text, &converted);
  if (!converted) {
    issues.NoteChanged("取费标准明细的是否默认取费“" + text + "”不是布尔值，已按 false 导入");
    return false;
  }
  return value.as_bool();
}

// The 取费标准ID as a number; 0 when it is none.
std::int32_t FeeStandardNumber(std::string_view id) {
  const std::string trimmed = platform::Trim(id);
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return 0;
  return number;
}

}  // namespace

void bidform::ImportFeeStandards(bidform::ImportContext& import, const std::string& unit_dir,
                                 platform::xml::Node fee_standards) {
  // The default fee standard is the current unit's: nothing of an earlier unit carries over.
  import.DefaultSpecialtyFeeTable.clear();
  import.DefaultFeeStandardId = 0;
  if (!fee_standards) return;

  const std::string unit_ini = unit_dir + "\\000.gc";
  const std::string fee_file = unit_dir + "\\GxZb.Gf";
  const IniSnapshot mapping(import.MappingIniPath);
  const FeeIniWriter write(import.ImportReport);

  for (const auto& row : fee_standards.Children()) {
    const AttributeReader attributes(row, import.ImportReport);
    const bool is_default = ReadIsDefault(attributes, import.ImportReport);
    const std::string id = attributes.Required(exchange_format::fee_standard::kId);
    const std::string name = attributes.Required(exchange_format::fee_standard::kName);
    // The mapping is keyed by the name as the file gives it.
    const std::string unit_price_table = mapping.Read("取费标准对应岚拓单价取费", name);
    const std::string professional_table = mapping.Read("取费标准对应岚拓取费", name);

    // An empty key writes nothing: a row without ID, or a name without mapping, leaves its line out.
    write(fee_file, "取费标准", id,
          StorableFeeStandardName(name, import.ImportReport) + "|" + professional_table);
    write(unit_ini, "工程综合单价取费表", unit_price_table, "单价_" + unit_price_table);
    if (is_default) {
      write(unit_ini, "默认取费表", "工程综合单价取费表", unit_price_table);
      write(unit_ini, "默认取费表", "专业工程取费表", professional_table);
      write(unit_ini, "默认取费表", "取费格式", "清单法投标格式");
      import.DefaultSpecialtyFeeTable = professional_table;
      import.DefaultFeeStandardId = FeeStandardNumber(id);
    }
    write(unit_ini, "专业工程取费表", professional_table, "专业_" + professional_table);
    write(fee_file, "取费定额", unit_price_table, mapping.Read("取费标准名称对应岚拓定额", name));
  }
  write(unit_ini, "工程总价取费表", "工程总价汇总表", "总价_工程总价汇总表");
}
