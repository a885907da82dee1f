// The data-access layer in one include: connections, statements, transactions, data sets and cursors.
#pragma once

#include "platform/db/column_type.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/db/error.h"
#include "platform/db/table_cursor.h"
#include "platform/db/table_spec.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"
