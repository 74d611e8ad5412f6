#include "TCefPump.h"

#include <QTimerEvent>

#include "CefWrappers.h"

std::atomic<int> TCefPump::FCount{0};

void TCefPump::timerEvent(QTimerEvent* event) {
  if (event->timerId() == FTimer.timerId()) Tick();
}

TCefPump& TCefPump::Instance() {
  // Never destroyed: the timer must not outlive the application object in a static destructor.
  static TCefPump* instance = new TCefPump;
  return *instance;
}

void TCefPump::HandlerCreated() {
  if (FCount.load() == 0) Instance().FTimer.start(kIntervalMs, Qt::PreciseTimer, &Instance());
  FCount.fetch_add(1);
}

void TCefPump::HandlerDestroyed() {
  if (FCount.fetch_sub(1) == 1) Instance().FTimer.stop();
}

int TCefPump::HandlerCount() { return FCount.load(); }

bool TCefPump::IsTimerActive() { return Instance().FTimer.isActive(); }

bool TCefPump::IsBusy() { return Instance().FBusy; }

void TCefPump::Tick() {
  TCefPump& pump = Instance();
  if (pump.FBusy || FCount.load() <= 0) return;
  pump.FBusy = true;
  struct ClearBusy {
    bool& busy;
    ~ClearBusy() { busy = false; }
  } clear{pump.FBusy};
  CefDoMessageLoopWork();
}
