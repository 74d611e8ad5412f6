#include "TRetrySchedule.h"

#include <iterator>

qint64 TRetrySchedule::Next() {
  constexpr int last = int(std::size(kDelaysMs)) - 1;
  const qint64 delay = kDelaysMs[FTries < last ? FTries : last];
  ++FTries;
  return delay;
}
