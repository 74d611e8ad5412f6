// Holds an advisory lock file (flock) for as long as it lives: other users of the DevTools port
// on the machine take the same lock, so a run never meets theirs. No path: no lock.
#pragma once

#include <QString>

class BenchLock {
 public:
  explicit BenchLock(const QString& path);
  ~BenchLock();
  BenchLock(const BenchLock&) = delete;
  BenchLock& operator=(const BenchLock&) = delete;

 private:
  int FFd = -1;
};
