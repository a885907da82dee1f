// 工料机汇总 and the four material lists of a sample unit.
#include <string>

#include "hostgen/samples/sample_builder.h"

namespace hostgen {

namespace {

// Splits "code=quantity" lines (CR LF) and writes one component element per line.
// A mix's parts carry the supplier code of the part's resource; a machine's carry none.
void WriteComponents(SampleBuilder& b, std::string_view element, std::string_view lines) {
  while (!lines.empty()) {
    size_t end = lines.find("\r\n");
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
    size_t equals = line.find('=');
    b.Open(element);
    b.Attr("工料机编码", line.substr(0, equals));
    b.Attr("消耗量", equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
    if (element == "配比明细") {
      const CatalogResource* part = FindResource(line.substr(0, equals));
      b.Attr("供应方", part && part->supplier == "1" ? "1" : "0");
    }
    b.Close();
  }
}

}  // namespace

void WriteResourcesSection(SampleBuilder& b, const UnitContext& unit) {
  b.Open("工料机汇总");
  for (const auto& r : Resources()) {
    b.Open("工料机子目");
    b.Attr("编码", r.code);
    b.Attr("名称", r.name);
    b.Attr("单位", r.unit);
    b.Attr("工料类型", r.kind_code);
    if (r.base_price_in_file) b.Attr("基价", r.base_price, 2);
    b.Attr("单价", r.market_price, 2);
    if (r.vat_rate > 0) {
      b.Attr("含税单价", r.market_price * (1 + r.vat_rate / 100.0), 2);
      b.Attr("增值税税率", r.vat_rate, 0);
    }
    b.Attr("总用量", r.total_quantity, 3);
    b.Attr("供应方", r.supplier);
    b.Attr("合价", r.total_quantity * r.market_price, 2);
    b.Attr("对应甲方指定评标材料编码", r.evaluation_code);
    b.Attr("主要材料", r.main_material ? "true" : "false");
    b.Attr("暂估价材料", r.supplier == "1" ? "true" : "false");
    b.Attr("标准编码", r.code);
    b.Attr("定额库编号", unit.quota_standard->number);
    if (r.components_in_file) {
      WriteComponents(b, r.component_kind == ComponentKind::kMachine ? "机械组成明细" : "配比明细",
                      r.components);
    }
    b.Close();
  }
  b.Close();
}

void WriteEvaluationMaterialsSection(SampleBuilder& b, const UnitContext&) {
  b.Open("甲方指定评标材料");
  for (const auto& r : Resources()) {
    if (r.evaluation_code.empty()) continue;
    b.Open("甲方指定评标材料明细");
    b.Attr("编码", r.evaluation_code);
    b.Attr("名称", r.name);
    b.Attr("单位", r.unit);
    b.Attr("控制单价", r.market_price, 2);
    b.Attr("工料类型", r.kind_code);
    b.Attr("备注", "");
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
  b.Open("发包人提供材料和工程设备一览表");
  for (const auto& m : kEmployerMaterials) {
    b.Open("发包人提供材料和工程设备明细");
    b.Attr("序号", m.number);
    if (m.code) b.Attr("编码", m.code);
    b.Attr("名称", m.name);
    if (m.spec_name) b.Attr("名称规格型号", m.spec_name);
    b.Attr("单位", m.unit);
    b.Attr("数量", m.quantity, 3);
    b.Attr("单价", m.price, 2);
    b.Attr("交货方式", "送货上门");
    b.Attr("送达地点", "施工现场");
    b.Attr("备注", "");
    b.Close();
  }
  b.Close();
}

void WriteProvisionalMaterialsSection(SampleBuilder& b, const UnitContext&) {
  struct Row {
    const char* code;
    const char* name;
    const char* unit;
    double price;
    const char* remark;
  };
  // The first row is also supplied by the employer (same name as its 名称规格型号).
  constexpr Row kRows[] = {{"010101001", "钢筋 HPB300 Φ10以内", "t", 4280.00, "甲方指定"},
                           {"ZG002", "铝合金平开窗 断桥", "m2", 450.00, ""}};
  b.Open("甲方指定暂估价材料");
  for (const auto& row : kRows) {
    b.Open("甲方指定暂估价材料明细");
    b.Attr("编码", row.code);
    b.Attr("名称", row.name);
    b.Attr("单位", row.unit);
    b.Attr("单价", row.price, 2);
    b.Attr("备注", row.remark);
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
  b.Open("承包人提供主要材料和工程设备");
  b.Attr("差额调整方法", "造价信息差额调整法");
  for (const auto& row : kRows) {
    b.Open("承包人提供主要材料和工程设备_造价信息差额调整法明细");
    b.Attr("序号", row.number);
    if (row.code) b.Attr("编码", row.code);
    b.Attr("名称", row.name);
    if (row.spec_name) b.Attr("名称规格型号", row.spec_name);
    b.Attr("单位", row.unit);
    b.Attr("数量", row.quantity, 3);
    b.Attr("风险系数", row.risk, 2);
    b.Attr("基准单价", row.base_price, 2);
    b.Attr("投标单价", row.base_price, 2);
    b.Attr("发承包人确认单价", row.base_price, 2);
    b.Attr("发包人确认单价", row.base_price, 2);
    b.Attr("合计价差", row.difference, 2);
    b.Attr("备注", "");
    b.Close();
  }
  b.Close();
}

}  // namespace hostgen
