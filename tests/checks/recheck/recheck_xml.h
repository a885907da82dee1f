// Small exchange-file texts for the re-check's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/xml.h"

namespace recheck_test {

inline platform::xml::Document Parse(const std::string& xml) {
  platform::xml::Document document;
  EXPECT_TRUE(document.LoadBytes(xml)) << xml;
  return document;
}

// A bill item whose parts are its price (all in 人工单价) unless `parts` says otherwise.
inline std::string Item(const std::string& code, const std::string& price, const std::string& quantity,
                        const std::string& total, const std::string& parts = "") {
  return "<清单项目 编码=\"" + code + "\" 综合单价=\"" + price + "\" 人工单价=\"" +
         (parts.empty() ? price : parts) +
         "\" 材料单价=\"0\" 机械单价=\"0\" 主材单价=\"0\" 设备单价=\"0\" 管理费=\"0\" 利润=\"0\" 工程量=\"" +
         quantity + "\" 综合合价=\"" + total + "\"/>";
}

}  // namespace recheck_test
