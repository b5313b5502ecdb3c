#pragma once
// Whether other copies of the program run beside this one: every copy holds
// a shared lock on one file for its whole run. The copy that finds no other
// holder may tidy what a copy that died (killed, crashed) left behind, while
// it holds the lock alone, so no copy starting meanwhile finds it half done.

#include <functional>
#include <string>

class TRunLock {
 public:
  // Opens `path` (made when missing, its folder too) and holds a lock on it
  // until destroyed. When no other copy holds it, `when_alone` runs first,
  // with the lock held alone. A file that cannot be opened or locked counts
  // as another copy there: nothing is tidied then.
  TRunLock(const std::string& path, const std::function<void()>& when_alone);
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;

  // Whether this copy found itself alone when it started.
  bool WasAlone() const { return alone_; }
  // Whether the lock file could be opened at all.
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool alone_ = false;
};
