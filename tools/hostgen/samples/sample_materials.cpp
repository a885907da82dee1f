// 工料机汇总 and the four material lists of a sample unit.
#include <string>

#include "common/exchange_format.h"
#include "hostgen/samples/sample_builder.h"

namespace hostgen {

namespace materials = exchange_format::materials;
namespace resources = exchange_format::resources;

namespace {

// Splits "code=quantity" lines (CR LF) and writes one component element per line.
// A mix's parts carry the supplier code of the part's resource; a machine's carry none.
void WriteComponents(SampleBuilder& b, std::string_view element, std::string_view lines) {
  // Each pass cuts one line off the front, so a line end at the end of the text adds no empty
  // element and an empty text writes nothing. For "A=1.5", CR LF, "B=2" the first pass takes A=1.5
  // and leaves B=2; the second finds no line end, takes the rest and empties the view, which ends
  // the loop.
  while (!lines.empty()) {
    size_t end = lines.find("\r\n");
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
    // A line without an equals sign is taken as a code alone: substr with npos returns the whole
    // line, and the consumption below is written as an empty text.
    size_t equals = line.find('=');
    b.Open(element);
    b.Attr(exchange_format::bill::kResourceCode, line.substr(0, equals));
    b.Attr(exchange_format::bill::kConsumption,
           equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
    if (element == resources::kMixPart) {
      // A part whose code the catalog lacks gives a null pointer and is written as 0, the same as
      // a part with a supplier code other than 1.
      const CatalogResource* part = FindResource(line.substr(0, equals));
      b.Attr(exchange_format::bill::kSupplier, part && part->supplier == "1" ? "1" : "0");
    }
    b.Close();
  }
}

// The employer's provisionally priced materials (甲方指定暂估价材料). The first row is also supplied by
// the employer (same name as its 名称规格型号).
struct ProvisionalMaterial {
  const char* code;
  const char* name;
  const char* unit;
  double price;
  const char* remark;
};

// This table feeds two sections: WriteProvisionalMaterialsSection lists each row, while
// WriteResourcesSection adds just those the catalog lacks. The first row's code, name, unit and
// price also stand in kEmployerMaterials, so change both together.
constexpr ProvisionalMaterial kProvisionalMaterials[] = {{"010101001", "钢筋 HPB300 Φ10以内", "t", 4280.00, "甲方指定"},
                                                         {"ZG002", "铝合金平开窗 断桥", "m2", 450.00, ""}};

// A provisional material the catalog does not hold: a host lists it in 工料机汇总 as well, supplied
// as 暂估 ("1"), as a main material (工料类型 5) that no quota of the bills consumes yet.
void WriteProvisionalResource(SampleBuilder& b, const UnitContext& unit, const ProvisionalMaterial& m) {
  b.Open(resources::kRow);
  b.Attr(resources::kCode, m.code);
  b.Attr(resources::kName, m.name);
  b.Attr(resources::kUnit, m.unit);
  b.Attr(resources::kKind, "5");
  b.Attr(resources::kBasePrice, m.price, 2);
  b.Attr(resources::kPrice, m.price, 2);
  b.Attr(resources::kTotalQuantity, 0.0, 3);
  b.Attr(resources::kSupplier, "1");
  b.Attr(resources::kAmount, 0.0, 2);
  b.Attr(resources::kEvaluationCode, "");
  b.Attr(resources::kMainMaterial, "false");
  b.Attr(resources::kProvisional, "true");
  b.Attr(resources::kStandardCode, m.code);
  // The unit must have its quota standard set, as this pointer is dereferenced here and for each
  // catalog row.
  b.Attr(resources::kQuotaLibraryNo, unit.quota_standard->number);
  b.Close();
}

}  // namespace

// Writes the catalog rows first and the provisional materials the catalog lacks after them, inside
// one section element. In a row the components come last, because they are child elements and XML
// keeps attributes in the start tag.
void WriteResourcesSection(SampleBuilder& b, const UnitContext& unit) {
  b.Open(exchange_format::section::kResourceSummary);
  for (const auto& r : Resources()) {
    b.Open(resources::kRow);
    b.Attr(resources::kCode, r.code);
    b.Attr(resources::kName, r.name);
    b.Attr(resources::kUnit, r.unit);
    b.Attr(resources::kKind, r.kind_code);
    if (r.base_price_in_file) b.Attr(resources::kBasePrice, r.base_price, 2);
    b.Attr(resources::kPrice, r.market_price, 2);
    // Resources without a VAT rate leave out both tax attributes. With a rate of 13 and a market
    // price of 100 the taxed price is 100 * 1.13 = 113.00.
    if (r.vat_rate > 0) {
      b.Attr(resources::kTaxedPrice, r.market_price * (1 + r.vat_rate / 100.0), 2);
      b.Attr(resources::kVatRate, r.vat_rate, 0);
    }
    b.Attr(resources::kTotalQuantity, r.total_quantity, 3);
    b.Attr(resources::kSupplier, r.supplier);
    // The amount is worked out from the unrounded quantity and price, so it can differ a little
    // from the product of the two rounded figures in the row.
    b.Attr(resources::kAmount, r.total_quantity * r.market_price, 2);
    b.Attr(resources::kEvaluationCode, r.evaluation_code);
    b.Attr(resources::kMainMaterial, r.main_material ? "true" : "false");
    b.Attr(resources::kProvisional, r.supplier == "1" ? "true" : "false");
    b.Attr(resources::kStandardCode, r.code);
    b.Attr(resources::kQuotaLibraryNo, unit.quota_standard->number);
    if (r.components_in_file) {
      WriteComponents(b, r.component_kind == ComponentKind::kMachine ? resources::kMachinePart : resources::kMixPart,
                      r.components);
    }
    b.Close();
  }
  // The lookup keeps a code from being listed twice: a provisional material that the catalog holds
  // already has its row from the loop above.
  for (const auto& material : kProvisionalMaterials)
    if (!FindResource(material.code)) WriteProvisionalResource(b, unit, material);
  b.Close();
}

void WriteEvaluationMaterialsSection(SampleBuilder& b, const UnitContext&) {
  b.Open(exchange_format::section::kEvaluationMaterials);
  for (const auto& r : Resources()) {
    // An empty evaluation code marks a resource that is not an evaluation material. The rows
    // written here carry that code, not the resource code used in the resource summary.
    if (r.evaluation_code.empty()) continue;
    b.Open(materials::kEvaluationRow);
    b.Attr(materials::kCode, r.evaluation_code);
    b.Attr(materials::kName, r.name);
    b.Attr(materials::kUnit, r.unit);
    b.Attr(materials::kControlPrice, r.market_price, 2);
    b.Attr(materials::kKind, r.kind_code);
    b.Attr(materials::kRemark, "");
    b.Close();
  }
  b.Close();
}

namespace {

struct EmployerMaterial {
  const char* number;
  const char* code;  // nullptr: no 编码, the row is known by its 序号
  const char* name;
  const char* spec_name;  // 名称规格型号; nullptr: left out
  const char* unit;
  double quantity;
  double price;
};

constexpr EmployerMaterial kEmployerMaterials[] = {
    {"1", "010101001", "钢筋", "钢筋 HPB300 Φ10以内", "t", 12.35, 4280.00},
    {"2", nullptr, "照明配电箱 XM-1", nullptr, "台", 2, 2100.00},
};

}  // namespace

void WriteEmployerMaterialsSection(SampleBuilder& b, const UnitContext&) {
  b.Open(exchange_format::section::kEmployerMaterials);
  for (const auto& m : kEmployerMaterials) {
    b.Open(materials::kEmployerRow);
    b.Attr(materials::kSeq, m.number);
    // Null pointers are tested before the call, so the second row gets neither a code nor a
    // specification name.
    if (m.code) b.Attr(materials::kCode, m.code);
    b.Attr(materials::kName, m.name);
    if (m.spec_name) b.Attr(materials::kSpecName, m.spec_name);
    b.Attr(materials::kUnit, m.unit);
    b.Attr(materials::kQuantity, m.quantity, 3);
    b.Attr(materials::kPrice, m.price, 2);
    b.Attr(materials::kDelivery, "送货上门");
    b.Attr(materials::kDestination, "施工现场");
    b.Attr(materials::kRemark, "");
    b.Close();
  }
  b.Close();
}

void WriteProvisionalMaterialsSection(SampleBuilder& b, const UnitContext&) {
  b.Open(exchange_format::section::kProvisionalMaterials);
  for (const auto& row : kProvisionalMaterials) {
    b.Open(materials::kProvisionalRow);
    b.Attr(materials::kCode, row.code);
    b.Attr(materials::kName, row.name);
    b.Attr(materials::kUnit, row.unit);
    b.Attr(materials::kPrice, row.price, 2);
    b.Attr(materials::kRemark, row.remark);
    b.Close();
  }
  b.Close();
}

void WriteContractorMaterialsSection(SampleBuilder& b, const UnitContext&) {
  struct Row {
    const char* number;
    const char* code;  // nullptr: left out
    const char* name;
    const char* spec_name;  // nullptr: left out
    const char* unit;
    double quantity;
    double risk;
    double base_price;
    double difference;
  };
  constexpr Row kRows[] = {
      {"1", "040101001", "普通硅酸盐水泥", "普通硅酸盐水泥 P.O42.5", "kg", 46215, 5, 0.48, 0},
      {"2", "040301002", "中砂", nullptr, "m3", 88.4, 5, 110.00, 0},
      {"3", nullptr, "碎石 20mm", nullptr, "m3", 102.7, 5, 95.00, 0},
  };
  b.Open(exchange_format::section::kContractorMaterials);
  // The adjustment method belongs to the section element, so it is written before the first row
  // opens.
  b.Attr(materials::kAdjustmentMethod, materials::kPriceInformationMethod);
  for (const auto& row : kRows) {
    b.Open(materials::kContractorRow);
    b.Attr(materials::kSeq, row.number);
    if (row.code) b.Attr(materials::kCode, row.code);
    b.Attr(materials::kName, row.name);
    if (row.spec_name) b.Attr(materials::kSpecName, row.spec_name);
    b.Attr(materials::kUnit, row.unit);
    b.Attr(materials::kQuantity, row.quantity, 3);
    b.Attr(materials::kRiskFactor, row.risk, 2);
    b.Attr(materials::kBasePrice, row.base_price, 2);
    // The base price serves as bid, agreed and confirmed price too, which fits the zero price
    // difference of the rows. A row with a nonzero difference would need a confirmed price of its
    // own.
    b.Attr(materials::kBidPrice, row.base_price, 2);
    b.Attr("发承包人确认单价", row.base_price, 2);
    b.Attr(materials::kConfirmedPrice, row.base_price, 2);
    b.Attr(materials::kPriceDifference, row.difference, 2);
    b.Attr(materials::kRemark, "");
    b.Close();
  }
  b.Close();
}

}  // namespace hostgen
