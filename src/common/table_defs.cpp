/*
 * Holds fixed column lists as "name:type:size" texts and creates tables from them. A caller passes
 * a kind, whose text is searched for known selectors; the matching lists are joined and handed to
 * DbCreateTable. The lists are built on first use and shared afterwards, while the joined result
 * is a fresh copy.
 */
#include "common/table_defs.h"

#include "common/db_helpers.h"

// The returned reference stays valid until the program ends, as for the other lists here, because
// the vector is a function-local static. The order of the entries is the order in which the specs
// reach DbCreateTable.
const std::vector<std::string>& ProjectSummarySpecs() {
  static const std::vector<std::string> specs = {
      "Sort:REAL:0",
      "状态:TEXT:6",
      "序号:TEXT:15",
      "工程号:TEXT:100",
      "名称:TEXT:200",
      "工程造价:REAL:0",
      "柳州投标总价:REAL:0",
      "人工费:REAL:0",
      "材料费:REAL:0",
      "机械费:REAL:0",
      "管理费:REAL:0",
      "利润:REAL:0",
      "分部分项计价合计:REAL:0",
      "分部分项直接人工费合计:REAL:0",
      "分部分项直接材料费合计:REAL:0",
      "分部分项直接机械费合计:REAL:0",
      "分部分项管理费:REAL:0",
      "分部分项利润:REAL:0",
      "材料暂估价:REAL:0",
      "暂估价:REAL:0",
      "分部分项材料暂估价:REAL:0",
      "单价措施计价合计:REAL:0",
      "单价措施材料暂估价:REAL:0",
      "总价措施计价合计:REAL:0",
      "其他措施计价合计:REAL:0",
      "暂列和专业工程暂估合计:REAL:0",
      "安全文明施工费:REAL:0",
      "检验试验配合费:REAL:0",
      "雨季施工增加费:REAL:0",
      "工程定位复测费:REAL:0",
      "暗室施工增加费:REAL:0",
      "交叉施工补贴:REAL:0",
      "特殊保健费:REAL:0",
      "优良工程增加费:REAL:0",
      "提前竣工增加费:REAL:0",
      "其他项目计价合计:REAL:0",
      "暂列金额:REAL:0",
      "计日工:REAL:0",
      "总承包服务费:REAL:0",
      "专业工程暂估价:REAL:0",
      "机械台班停滞费:REAL:0",
      "停工窝工人工补贴:REAL:0",
      "税前项目计价合计:REAL:0",
      "规费、税金计价合计:REAL:0",
      "规费:REAL:0",
      "建安劳保费:REAL:0",
      "生育保险费:REAL:0",
      "工伤保险费:REAL:0",
      "住房公积金:REAL:0",
      "工程排污费:REAL:0",
      "税金:REAL:0",
      "类别:TEXT:4",
      "备注:TEXT:30",
      "Mark:TEXT:4",
  };
  return specs;
}

// 费率 is text of size 20 here, but REAL in the fee summary and lump-sum lists, so a value moved
// between these tables changes type.
const std::vector<std::string>& TenderRateSpecs() {
  static const std::vector<std::string> specs = {
      "Sort:REAL:0", "名称:TEXT:50", "费率:TEXT:20", "取费信息:TEXT:30", "标志:TEXT:4",
  };
  return specs;
}

// 计算基数 is REAL in this list and TEXT:20 in the lump-sum list, although both also carry 计算基础 as
// text. Code that fills both tables cannot treat the two columns alike.
const std::vector<std::string>& FeeSummarySpecs() {
  static const std::vector<std::string> specs = {
      "Sort:REAL:0",       "序号:TEXT:10",      "费用类别:INTEGER:0", "费用代码:TEXT:20",
      "费用名称:TEXT:200", "计算基础:TEXT:200", "计算基数:REAL:0",    "费率:REAL:0",
      "金额:REAL:0",       "备注:TEXT:200",     "专业取费:TEXT:100",
  };
  return specs;
}

const std::vector<std::string>& LumpSumMeasureSpecs() {
  static const std::vector<std::string> specs = {
      "Sort:REAL:0",      "序号:TEXT:20",       "名称:TEXT:200",     "单位:TEXT:20",
      "费用代号:TEXT:20", "计算基数:TEXT:20",   "计算基础:TEXT:100", "费率:REAL:0",
      "合价:REAL:0",      "费用类别:INTEGER:0", "备注:TEXT:200",     "专业取费:TEXT:100",
  };
  return specs;
}

// The integer class column is called 费用类型 here, not 费用类别 as in the two lists above; a lookup by
// the other name finds no such column.
const std::vector<std::string>& DayWorkSpecs() {
  static const std::vector<std::string> specs = {
      "Sort:REAL:0",   "编码:TEXT:20", "名称:TEXT:200",      "单位:TEXT:20",  "单价:REAL:0",
      "工程量:REAL:0", "合价:REAL:0",  "费用类型:INTEGER:0", "备注:TEXT:200", "专业取费:TEXT:100",
  };
  return specs;
}

// The eleven names from 人工费 to 综合单价 occur three times: plain, with 合价_ and with 单价_. A change to
// one group usually needs the same change in the other two. A size of 0 on a TEXT column means no
// declared size, and 序号 is REAL here but text in the other lists that have it.
const std::vector<std::string>& DivisionSummarySpecs() {
  static const std::vector<std::string> specs = {
      "Sort:REAL:0",
      "序号:REAL:0",
      "编号:TEXT:50",
      "名称:TEXT:250",
      "单位:TEXT:20",
      "附注信息:TEXT:60",
      "取费信息:TEXT:20",
      "经济指标量:TEXT:30",
      "经济指标分部:TEXT:30",
      "工作内容:TEXT:0",
      "公式:TEXT:0",
      "材料:TEXT:0",
      "材料0:TEXT:0",
      "备注:TEXT:0",
      "系统值:TEXT:0",
      "清单值:TEXT:0",
      "措施值:TEXT:0",
      "KEY:REAL:0",
      "Mark:TEXT:8",
      "工程量:REAL:0",
      "基价:REAL:0",
      "人工费基价:REAL:0",
      "材料费基价:REAL:0",
      "机械费基价:REAL:0",
      "其他费基价:REAL:0",
      "主材费基价:REAL:0",
      "设备费基价:REAL:0",
      "定额费合计:REAL:0",
      "人工费合计:REAL:0",
      "材料费合计:REAL:0",
      "机械费合计:REAL:0",
      "其他费合计:REAL:0",
      "主材费合计:REAL:0",
      "设备费合计:REAL:0",
      "综合工日:REAL:0",
      "结算_投标量:REAL:0",
      "结算_投标单价:REAL:0",
      "结算_投标合价:REAL:0",
      "审计_结算量:REAL:0",
      "审计_结算单价:REAL:0",
      "审计_结算合价:REAL:0",
      "审计_核减金额:REAL:0",
      "综合合价:REAL:0",
      "人工费:REAL:0",
      "材料费:REAL:0",
      "附材费:REAL:0",
      "主材费:REAL:0",
      "设备费:REAL:0",
      "机械费:REAL:0",
      "直接费小计:REAL:0",
      "管理费:REAL:0",
      "利润:REAL:0",
      "暂估价:REAL:0",
      "综合单价:REAL:0",
      "合价_人工费:REAL:0",
      "合价_材料费:REAL:0",
      "合价_附材费:REAL:0",
      "合价_主材费:REAL:0",
      "合价_设备费:REAL:0",
      "合价_机械费:REAL:0",
      "合价_直接费小计:REAL:0",
      "合价_管理费:REAL:0",
      "合价_利润:REAL:0",
      "合价_暂估价:REAL:0",
      "合价_综合单价:REAL:0",
      "单价_人工费:REAL:0",
      "单价_材料费:REAL:0",
      "单价_附材费:REAL:0",
      "单价_主材费:REAL:0",
      "单价_设备费:REAL:0",
      "单价_机械费:REAL:0",
      "单价_直接费小计:REAL:0",
      "单价_管理费:REAL:0",
      "单价_利润:REAL:0",
      "单价_暂估价:REAL:0",
      "单价_综合单价:REAL:0",
      "管理费率:TEXT:10",
      "利润率:TEXT:30",
      "汇总_项目编号:TEXT:20",
      "汇总_项目工程量:REAL:0",
      "汇总_取费信息:TEXT:30",
      "汇总_税前税后:TEXT:4",
  };
  return specs;
}

// Selectors are matched anywhere in the kind, so "招标_总价措施" contains 总价措施 and yields 12 specs. The
// tests are independent, not alternatives: a kind holding two selectors gets both lists joined,
// with Sort and other shared names repeated, so a kind meant for one table should match one list.
std::vector<std::string> TableSpecsForKind(std::string_view kind) {
  auto contains = [&](std::string_view selector) { return kind.find(selector) != std::string_view::npos; };
  std::vector<std::string> specs;
  auto add = [&](const std::vector<std::string>& list) {
    specs.insert(specs.end(), list.begin(), list.end());
  };
  if (contains("工程汇总")) add(ProjectSummarySpecs());
  if (contains("招标费率表")) add(TenderRateSpecs());
  if (contains("费用汇总")) add(FeeSummarySpecs());
  // One condition covers both selectors, so a kind containing both still adds the 12 columns once,
  // not 24.
  if (contains("总价措施") || contains("招标_其他项目")) add(LumpSumMeasureSpecs());
  if (contains("招标_计日工")) add(DayWorkSpecs());
  if (contains("分部汇总")) add(DivisionSummarySpecs());
  return specs;
}

// The table name plays no part in choosing columns; only the kind does, which lets tables of
// different names share a list.
bool CreateTableBySpec(std::string_view file, std::string_view table, std::string_view kind) {
  return DbCreateTable(file, table, TableSpecsForKind(kind));
}
