/*
 * Builds in memory the list of the staging tables, then turns that same list into the SQL that
 * creates them. MakeTables passes bare column names to Table or ProjectTree, which derive the type
 * from the name, so a name has one type in every table except KEY of the two project trees.
 * StagingTables builds the list once, and both the lookup by name and CreateStagingSchema read it.
 * A new column therefore needs only its name in a list, plus an entry in one of the three name
 * tests when it is not a text.
 */
#include "staging/staging_schema.h"

#include <string>

#include "platform/db/transaction.h"

namespace staging {

namespace {

using namespace staging_type;

// Columns that every listed name shares one type for; the rest are texts.
bool IsNumberColumn(std::string_view name) {
  // The whole name must match: 单价 is a number, while 单价差额 and 暂估合价 stay texts.
  for (std::string_view number : {"综合单价", "综合合价", "合价", "金额", "总造价", "数量", "工程量", "单价"}) {
    if (name == number) return true;
  }
  return false;
}

// KEY is listed for the bill tables, where it is an ordinary integer column; ProjectTree adds its
// own KEY with the rowid type.
bool IsIntegerColumn(std::string_view name) {
  for (std::string_view integer : {"工程ID", "KEY", "PARENT", "LEVEL", "Sort"}) {
    if (name == integer) return true;
  }
  return false;
}

// SQLite gives the declared type BOOLEAN numeric affinity, so a stored 1 or 0 compares as a number
// in "主要清单=1".
bool IsBooleanColumn(std::string_view name) {
  return name == "主要清单" || name == "是否税前项目" || name == "是否默认取费";
}

// A table from its column names; each column gets its type by the rules above.
StagingTable Table(std::string_view name, std::initializer_list<std::string_view> columns,
                   bool per_unit = true) {
  // The inner braces fill the TableSpec base with the name and no columns yet. A table left at
  // per_unit = true must list 工程ID, because CreateStagingSchema puts an index on that column.
  StagingTable table{{std::string(name), {}}, per_unit};
  for (std::string_view column : columns) {
    // The three name lists share no name, so the order of these tests does not matter; what none
    // of them claims becomes text, as 编号 and 费率 do.
    std::string_view type = IsBooleanColumn(column)   ? kBoolean
                            : IsIntegerColumn(column) ? kInteger
                            : IsNumberColumn(column)  ? kNumber
                                                      : kText;
    table.columns.push_back({std::string(column), std::string(type)});
  }
  return table;
}

// The project tree of either standard: KEY is the rowid, the rest as listed.
StagingTable ProjectTree(std::string_view name, std::initializer_list<std::string_view> columns) {
  StagingTable table = Table(name, columns, false);
  // KEY is typed here because Table would make it plain INTEGER, and SQLite takes a column for the
  // rowid only when it is declared INTEGER PRIMARY KEY. The lists passed in must leave KEY out, or
  // the table would name it twice.
  table.columns.insert(table.columns.begin(), platform::db::ColumnSpec{"KEY", std::string(kRowKey)});
  return table;
}

std::vector<StagingTable> MakeTables() {
  // 清单表 and 措施表 share one layout: the columns of both loaders, then the regional and the
  // national ones.
  auto bill = [](std::string_view name) {
    // Only 工程量, 综合单价 and 综合合价 become numbers here. Amounts such as 管理费 or 税金 are texts, so
    // comparing the bare column with a number in SQL compares texts, where "10" sorts before "9".
    return Table(name, {"工程ID",     "取费标准ID",   "Sort",         "KEY",        "OO",
                        "Mark",       "编号",         "名称",         "单位",       "工程量",
                        "综合单价",   "综合合价",     "管理费",       "管理费费率", "利润",
                        "最低限价",   "最高限价",     "主要清单",     "项目特征",   "定额信息",
                        "定额消耗量明细", "人工基价", "备注",
                        // regional
                        "是否税前项目", "材料基价", "机械基价", "主材基价", "设备基价", "人工单价",
                        "材料单价", "机械单价", "主材单价", "设备单价", "利润费率", "暂估材料单价",
                        "工料机分析表",
                        // national
                        "人工费", "材料费", "主材设备费", "机械费", "风险费", "规费", "税金", "暂估价",
                        "费用代号", "计算基数", "计算方式", "专业类别", "清单标识", "调整前单价",
                        "调整前费率", "调整前合价", "子目单价计算", "算式工程量", "工作内容",
                        "调整前单价明细", "单价明细", "定额明细", "组合定额"});
  };
  return {
      Table("项目信息", {"属性名称", "属性值", "分类", "Mark", "Sort"}, false),
      ProjectTree("工程项目", {"PARENT", "LEVEL", "序号", "工程名称", "总造价", "工程ID", "Sort", "建筑面积",
                               "安全文明施工费", "建安劳保费", "暂估合价", "定额库编号", "清单规范", "Mark"}),
      ProjectTree("工程项目_Gb",
                  {"PARENT",         "LEVEL",         "序号",         "Mark",         "工程ID",
                   "Sort",           "工程编号",      "工程名称",     "标段名称",     "计价类别",
                   "计税模式",       "总造价",        "专业类别",     "工程用途",     "建设规模",
                   "建设规模单位",   "占整个项目比例", "清单库",      "定额库",       "费用代号",
                   "总说明",         "备注",          "工程特征",     "分部分项工程费", "措施项目费",
                   "安全文明施工费", "其他措施费",    "其他项目费",   "暂列金额",     "暂估价材料",
                   "专业工程暂估价", "计日工费用",    "总承包服务费", "索赔费用",     "现场签证费用",
                   "规费",           "税金",          "人工费",       "材料费",       "主材设备费",
                   "主材费",         "设备费",        "机械费",       "管理费",       "风险费",
                   "利润"}),
      bill("清单表"),
      bill("措施表"),
      Table("其他措施", {"工程ID", "取费标准ID", "序号", "名称", "单位", "费用代号", "计算基数", "计算基础",
                         "费率", "合价", "费用类别", "备注", "Sort", "专业类别"}),
      Table("其他项目", {"工程ID", "取费标准ID", "序号", "名称", "单位", "费用代号", "计算基数", "计算基础",
                         "费率", "合价", "费用类别", "备注", "Sort", "Mark", "工程量", "单价", "综合单价",
                         "数量", "结算金额", "暂估金额", "差额", "工程内容", "暂定合价", "暂定数量",
                         "型号规格"}),
      Table("计日工", {"工程ID", "取费标准ID", "编码", "名称", "单位", "工程量", "单价", "合价", "费用类别",
                       "备注", "Sort"}),
      Table("工料机",
            {"工程ID",       "编号",         "名称",         "规格",         "单位",
             "供应方",       "预算单价",     "数量",         "工料类型",     "Mark",
             "主要材料",     "暂估价材料",   "增值税率",     "材料明细",     "Sort",
             // regional
             "合价", "标准编码", "定额库编号", "基价", "含税单价",
             // national
             "风险系数", "除税定额价", "除税编制价", "含税定额价", "含税编制价", "除税定额价合价",
             "除税编制价合价", "含税定额价合价", "含税编制价合价", "变值权重", "基本价格指数",
             "现行价格指数", "工料机归属", "商品砼", "扩展属性", "附加属性", "交货方式", "送达地点", "产地",
             "厂家", "质量要求",
             // shown by the regional viewer, filled by no loader
             "对应甲方指定评标材料编码", "对应甲方指定暂估价材料编码"}),
      Table("费用汇总", {"工程ID", "取费标准ID", "序号", "费用类别", "费用代码", "费用名称", "计算基础",
                         "计算基数", "费率", "金额", "备注", "Sort"}),
      Table("取费标准", {"工程ID", "取费标准ID", "取费标准名称", "定额库号", "是否默认取费", "Sort"}),
      Table("其他费用", {"项目名称", "工作内容", "单位", "工程量", "单价", "合价", "说明", "Sort"}, false),
      Table("编制表", {"名称", "内容", "Sort"}, false),
      Table("甲方指定评标材料",
            {"工程ID", "Sort", "编码", "名称", "规格", "单位", "控制单价", "备注",
             // regional
             "工料类型", "Mark",
             // national
             "评标主要材料编码", "最高限价", "控制价", "数量", "合价", "运算符", "风险系数", "基准单价",
             "交货方式", "送达地点", "产地", "厂家", "质量要求"}),
      Table("甲方指定暂估价材料", {"工程ID", "Sort", "编码", "名称", "规格", "单位", "单价", "确认单价",
                                   "暂估数量", "确认数量", "暂估合价", "确认合价", "单价差额", "合价差额",
                                   "备注"}),
      Table("发包人材料", {"工程ID", "Sort", "序号", "编码", "名称", "规格", "单位", "数量", "单价", "交货方式",
                           "送达地点", "备注"}),
      Table("差额调整方法", {"工程ID", "差额调整方法", "Sort"}),
      Table("承包人材料_信息差额", {"工程ID", "Sort", "序号", "编码", "名称", "规格", "单位", "数量",
                                    "风险系数", "基准单价", "投标单价", "发包人确认单价", "合计价差",
                                    "备注"}),
      Table("承包人材料_价格指数", {"工程ID", "Sort", "序号", "编码", "名称", "规格", "变值权重",
                                    "基本价格指数", "现行价格指数", "备注"}),
      Table("规费表", {"工程ID", "名称", "计算基础", "计算基数", "费率", "金额", "费用代号", "备注", "取费信息",
                       "Mark", "Sort"}),
  };
}

}  // namespace

// The list is built on the first call and kept until the program ends, so references to it and the
// pointers FindStagingTable gives stay valid.
const std::vector<StagingTable>& StagingTables() {
  static const std::vector<StagingTable> tables = MakeTables();
  return tables;
}

const StagingTable* FindStagingTable(std::string_view name) {
  for (const StagingTable& table : StagingTables()) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

void CreateStagingSchema(platform::db::Connection& connection) {
  using platform::db::QuoteIdentifier;
  std::string sql;
  for (const StagingTable& table : StagingTables()) {
    sql += platform::db::CreateTableSql(table) + ";";
    // The viewers and the pre-check select the rows of one unit project at a time.
    if (table.per_unit) {
      // Index names share one namespace across an SQLite database, so the table's name goes in
      // front: 清单表 gets 清单表_工程ID.
      sql += "CREATE INDEX " + QuoteIdentifier(table.name + "_工程ID") + " ON " +
             QuoteIdentifier(table.name) + " (\"工程ID\");";
    }
  }
  // SQLite takes CREATE statements into a transaction, so tables and indexes become permanent
  // together, at the commit. CREATE INDEX is written without IF NOT EXISTS, so running this twice
  // on one database fails.
  platform::db::Transaction transaction(connection);
  connection.exec(sql);
  transaction.commit();
}

}  // namespace staging
