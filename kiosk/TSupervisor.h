// A supervisor stepping in at the kiosk: the chord (from any window of the program, before the
// page or any shortcut sees it) opens the supervisor's panel over the window it came to; the
// password is checked against the hash, a wrong one makes the next try wait (doubling, up to a
// minute, for as long as the program runs); after the right one the panel offers the hand-over,
// the way back, the kiosk's state and the kiosk's end. While the panel shows, no key, click,
// wheel or touch reaches any other widget of the program. Every use is one event in the log,
// never the password. Relies on Qt Widgets, TSupervisorPanel and TSupervisorPassword.
#pragma once

#include <functional>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "TSupervisorPanel.h"

class QKeyEvent;
class QWidget;

class TSupervisor : public QObject {
  Q_OBJECT

 public:
  // The panel closes by itself after this long without input in it.
  static constexpr int kIdleCloseMs = 60000;

  // hash: the supervisor file's line; keys: the chord; state: the lines "Show this kiosk's state"
  // shows; fallback: the window the panel goes over when the chord came to a menu. Watches the
  // application's input from now on.
  TSupervisor(const QByteArray& hash, const QKeySequence& keys, std::function<QString()> state, QWidget* fallback);
  ~TSupervisor() override;

  // Whether `event` is the chord.
  bool IsChord(const QKeyEvent& event) const;
  // Opens the panel over the top-level `window` (or shows it there again).
  void Open(QWidget* window);
  // The panel while it shows, else none.
  TSupervisorPanel* Panel() const;
  // Seconds until the next try may be made; 0 when one may be made now.
  int WaitSecondsLeft() const;
  void SetIdleCloseMs(int ms) { FIdleClose.setInterval(ms); }

 signals:
  // The supervisor hands the machine over: the session's end as after the idle time, now.
  void startClean();
  // The supervisor ends the kiosk (asked twice).
  void endSession();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Try();
  void Choose(TSupervisorPanel::TChoice choice);
  void Close(const char* why);
  void ShowPassword();
  // The focus went to `now`: a widget outside the panel gives it back.
  void FocusChanged(QWidget* now);

  QByteArray FHash;
  QKeyCombination FKeys;
  std::function<QString()> FState;
  QPointer<QWidget> FFallback;
  QPointer<TSupervisorPanel> FPanel;
  // Where the focus was before the panel took it.
  QPointer<QWidget> FFocusBefore;
  // The panel's widget that had the focus last.
  QPointer<QWidget> FPanelFocus;
  QTimer FIdleClose;
  QTimer FWaitOver;
  QDeadlineTimer FWaitUntil;
  // Keys pressed in the panel and not yet released: their releases go nowhere after it closed.
  QSet<int> FPressedInPanel;
  int FWrongTries = 0;
  bool FAccepted = false;
};
