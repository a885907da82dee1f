// The re-entrancy guard of a window's long command: the window keeps a flag that its handlers test
// first, and the command holds a RunningScope for as long as it runs. A handler that the command
// itself sets off meanwhile (a tree change, a click queued while it worked) sees the flag and returns
// at once. The flag is cleared when the scope ends, by an error too.
#pragma once

class RunningScope {
 public:
  explicit RunningScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningScope() { flag_ = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  bool& flag_;
};
