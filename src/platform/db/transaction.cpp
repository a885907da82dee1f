#include "platform/db/transaction.h"

namespace platform::db {

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.begin(); }

Transaction::~Transaction() {
  if (done_ || !connection_.in_transaction()) return;
  try {
    connection_.rollback();
  } catch (const DbError&) {
    // Nothing more can be done from a destructor; SQLite rolls back when the connection closes.
  }
}

void Transaction::commit() {
  connection_.commit();
  done_ = true;
}

}  // namespace platform::db
