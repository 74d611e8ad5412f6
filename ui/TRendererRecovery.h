// What the window does when its page's render process ends abnormally: reload what was shown,
// or, when ends keep coming, fall back to the login page with a pause between tries, so that a
// page that kills its renderer on load cannot keep the machine busy. Pure bookkeeping on times
// the caller gives (milliseconds of a monotonic clock).
#pragma once

#include <deque>
#include <limits>

#include <QtGlobal>

class TRendererRecovery {
 public:
  enum class TStep { Reload, LoadLoginPage };
  struct TPlan {
    TStep Step;
    qint64 DelayMs;  // wait this long before the step
  };

  // Ends counted together, how many of them turn a reload into the login page, and the least
  // time between two tries from then on.
  static constexpr qint64 kWindowMs = 60000;
  static constexpr int kEndsBeforeLoginPage = 3;
  static constexpr qint64 kBackOffMs = 10000;

  // A render process ended at nowMs: the step to take and when. The step is taken as planned
  // unless a later end replaces the plan.
  TPlan Ended(qint64 nowMs);

 private:
  std::deque<qint64> FEnds;
  // When the last planned try runs; far in the past before the first.
  qint64 FLastTryMs = std::numeric_limits<qint64>::min() / 2;
};
