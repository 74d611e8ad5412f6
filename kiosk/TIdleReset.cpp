#include "TIdleReset.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

bool TIdleReset::IsInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
      // From the window system, not events the program sends itself.
      return event->spontaneous();
    default:
      return false;
  }
}

TIdleReset::TIdleReset(int idleSeconds, QObject* parent) : QObject(parent), FCountdown(idleSeconds) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TIdleReset::Check);
  FPointerWatch.setInterval(kPointerWatchMs);
  connect(&FPointerWatch, &QTimer::timeout, this, &TIdleReset::WatchPointer);
  // Without a window system there is no pointer to watch.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    FPointer = QCursor::pos();
    FPointerWatch.start();
  }
  QCoreApplication::instance()->installEventFilter(this);
  Restart();
}

TIdleReset::~TIdleReset() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TIdleReset::Restart() {
  FSinceInput.start();
  if (FCounting) {
    FCounting = false;
    emit resumed();
  }
  // The timer is set lazily: input only moves the start, the timer looks again when it fires.
  if (!FTimer.isActive()) FTimer.start(int(FCountdown.At(0).NextMs));
}

bool TIdleReset::eventFilter(QObject* watched, QEvent* event) {
  // A spontaneous event reaches the window and then each widget it passes through: counted
  // once per event is enough, and the clock restarting costs nothing.
  if (IsInput(event)) Restart();
  return QObject::eventFilter(watched, event);
}

void TIdleReset::WatchPointer() {
  const QPoint pointer = QCursor::pos();
  const bool moved = pointer != FPointer;
  FPointer = pointer;
  if (moved && QGuiApplication::modalWindow()) Restart();
}

void TIdleReset::Check() {
  const qint64 idle = FSinceInput.elapsed();
  const TIdleCountdown::TState state = FCountdown.At(idle);
  switch (state.Phase) {
    case TIdleCountdown::TPhase::Quiet:
      break;
    case TIdleCountdown::TPhase::Countdown:
      FCounting = true;
      emit countdown(int((state.MsLeft + 999) / 1000));
      break;
    case TIdleCountdown::TPhase::Ended:
      FCounting = false;
      emit ended();
      // The new session's idle time starts now.
      FSinceInput.start();
      FTimer.start(int(FCountdown.At(0).NextMs));
      return;
  }
  FTimer.start(int(std::max<qint64>(1, state.NextMs - idle)));
}
