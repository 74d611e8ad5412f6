// Watches the input of every window of the program (main window, pop-ups, DevTools pane) and
// says when the countdown before an idle session's end shows, changes or goes, and when the
// session ends. Keys, mouse buttons and moves, wheels and touches count; events the program
// makes itself do not. While a modal dialog is up, Qt drops the mouse events of the windows it
// blocks before anyone sees them: the pointer's moves over them count all the same. Relies on
// Qt Gui and TIdleCountdown.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include "TIdleCountdown.h"

class TIdleReset : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPointerWatchMs = 250;

  // Watches the application's input from now on; idleSeconds > 0.
  TIdleReset(int idleSeconds, QObject* parent);
  ~TIdleReset() override;

  // The candidate's input (keys, buttons, moves, wheels, touches) from the window system.
  static bool IsInput(const QEvent* event);

  const TIdleCountdown& Countdown() const { return FCountdown; }
  // Input, or a session that starts afresh: the idle time starts again.
  void Restart();

 signals:
  void countdown(int secondsLeft);
  // Input came during the countdown: the session goes on.
  void resumed();
  void ended();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Check();
  // A modal dialog is up: the pointer moved since the last look.
  void WatchPointer();

  TIdleCountdown FCountdown;
  QElapsedTimer FSinceInput;
  QTimer FTimer;
  QTimer FPointerWatch;
  QPoint FPointer;
  bool FCounting = false;
};
