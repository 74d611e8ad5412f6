#include "BenchLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

BenchLock::BenchLock(const QString& path) {
  if (path.isEmpty()) return;
  FFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (FFd >= 0) ::flock(FFd, LOCK_EX);
}

BenchLock::~BenchLock() {
  if (FFd >= 0) ::close(FFd);  // closing lets go of the lock
}
