#include "TIdleCountdown.h"

TIdleCountdown::TState TIdleCountdown::At(qint64 idleMs) const {
  const qint64 left = FIdleMs - idleMs;
  if (left <= 0) return {TPhase::Ended, 0, idleMs};
  const qint64 countdownStart = FIdleMs - CountdownMs();
  if (idleMs < countdownStart) return {TPhase::Quiet, left, countdownStart};
  // The shown seconds change on whole seconds before the end.
  const qint64 toNextSecond = left % 1000 == 0 ? 1000 : left % 1000;
  return {TPhase::Countdown, left, idleMs + toNextSecond};
}
