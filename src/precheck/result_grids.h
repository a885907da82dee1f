// The columns the eleven grids of the pre-check window show of their tables: which fields, in which
// order, under which titles, aligned how, and which of them the user may not edit. The grids also share
// one look (titles centred, five frozen columns, several rows selectable, 宋体 14 pixels).
#pragma once

#include <string_view>
#include <vector>

#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"

namespace precheck {

// The columns of the grid that shows the table named `table_name` ("MemTableDj" ... "MemTableQfzW"),
// in the order shown, each with its title filled in (the field name where the grid shows no other).
// std::out_of_range for a name that is none of the eleven tables.
const std::vector<platform::forms::GridColumn>& ResultGridColumns(std::string_view table_name);

// Binds the grid to its table and gives it the table's columns and the look all eleven grids share.
// An edit in a column not marked read-only changes only the table's in-memory row.
void SetUpResultGrid(platform::forms::Grid& grid, platform::forms::MemTable& table);

}  // namespace precheck
