// When an idle session ends and when its countdown shows: after the idle time the session ends;
// the countdown covers its last 30 s, or its last half when the idle time is under a minute.
// Pure bookkeeping on the time since the last input, which the caller gives.
#pragma once

#include <QtGlobal>

class TIdleCountdown {
 public:
  enum class TPhase { Quiet, Countdown, Ended };
  struct TState {
    TPhase Phase;
    qint64 MsLeft;   // until the session ends; 0 once it has
    qint64 NextMs;   // idle time at which the state next changes (whole seconds of the countdown)
  };

  static constexpr qint64 kCountdownMs = 30000;

  explicit TIdleCountdown(int idleSeconds) : FIdleMs(qint64(idleSeconds) * 1000) {}

  qint64 IdleMs() const { return FIdleMs; }
  qint64 CountdownMs() const { return FIdleMs >= 2 * kCountdownMs ? kCountdownMs : FIdleMs / 2; }
  TState At(qint64 idleMs) const;

 private:
  qint64 FIdleMs;
};
