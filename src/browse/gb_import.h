// The national loader's top level: a whole ConstructionProject into the staging database.
#pragma once

#include <string>

#include "platform/db/connection.h"
#include "platform/xml.h"

namespace browse {

// Opens `connection` on the database (on failure: "汇总库打开失败，请尝试重新计算！" and load_ok stays
// 0), fills the staging database from the root, post-processes it and sets load_ok to 1 at its end.
// LoadError and DbError end the load where they occur.
void ImportGbProject(platform::db::Connection& connection, const std::string& database, platform::xml::Node root,
                     int& load_ok);

}  // namespace browse
