// Drives the engine's browser-side work from the main thread's event loop.
#pragma once

#include <atomic>

#include <QBasicTimer>
#include <QObject>

class TCefPump : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 10;

  // Called when a browser view's event handler is created / destroyed: the first one starts
  // the timer, the last one stops it.
  static void HandlerCreated();
  static void HandlerDestroyed();

  static int HandlerCount();
  static bool IsTimerActive();
  static bool IsBusy();

  // One timer tick: does nothing while busy or without live handlers.
  static void Tick();

  // While one exists the pump counts as busy, so ticks do nothing: for a handler that processes
  // window messages from inside an engine callback delivered outside a tick.
  class TSkipTicks {
   public:
    TSkipTicks() : FWasBusy(Instance().FBusy) { Instance().FBusy = true; }
    ~TSkipTicks() { Instance().FBusy = FWasBusy; }
    TSkipTicks(const TSkipTicks&) = delete;
    TSkipTicks& operator=(const TSkipTicks&) = delete;

   private:
    bool FWasBusy;
  };

 private:
  TCefPump() = default;
  static TCefPump& Instance();
  // A bare timer event, without a signal and slot call on each of the hundred ticks a second.
  void timerEvent(QTimerEvent* event) override;

  QBasicTimer FTimer;
  bool FBusy = false;
  static std::atomic<int> FCount;
};
