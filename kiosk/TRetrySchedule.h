// When the next try at a page that could not be reached comes: soon at first, then less and
// less often, and from then on every 30 s, so that a long outage costs the portal and the
// machine little. Pure bookkeeping.
#pragma once

#include <QtGlobal>

class TRetrySchedule {
 public:
  static constexpr qint64 kDelaysMs[] = {1000, 2000, 4000, 8000, 16000, 30000};

  // The wait before the next try; each call is one more try.
  qint64 Next();
  // Tries planned so far.
  int Tries() const { return FTries; }

 private:
  int FTries = 0;
};
