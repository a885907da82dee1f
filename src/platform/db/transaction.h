// A transaction as a scope: begun on construction, rolled back on leaving the scope unless committed
// (an exception that leaves the scope leaves the file as it was). Rows held by data sets are not
// rolled back; reopen them after a rollback.
#pragma once

#include "platform/db/connection.h"

namespace platform::db {

class Transaction {
 public:
  // Begins a transaction; DbError when one is already running on the connection.
  explicit Transaction(Connection& connection);
  // Rolls back unless committed; never throws.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Commits; DbError when the commit fails (the transaction is rolled back by the destructor then).
  void commit();

 private:
  Connection& connection_;
  bool done_ = false;
};

}  // namespace platform::db
