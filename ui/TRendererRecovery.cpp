#include "TRendererRecovery.h"

#include <algorithm>

TRendererRecovery::TPlan TRendererRecovery::Ended(qint64 nowMs) {
  FEnds.push_back(nowMs);
  while (!FEnds.empty() && FEnds.front() <= nowMs - kWindowMs) FEnds.pop_front();

  TPlan plan{TStep::Reload, 0};
  if (int(FEnds.size()) >= kEndsBeforeLoginPage) {
    plan.Step = TStep::LoadLoginPage;
    plan.DelayMs = std::max<qint64>(0, FLastTryMs + kBackOffMs - nowMs);
  }
  FLastTryMs = nowMs + plan.DelayMs;
  return plan;
}
