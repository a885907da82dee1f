// The data-access layer in one include: connections, statements, transactions and data sets.
#pragma once

#include "platform/db/column_type.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"
