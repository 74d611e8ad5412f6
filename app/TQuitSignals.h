// SIGTERM and SIGINT end the program as closing its window does, so that downloads are
// cancelled and cookies and storage reach the disk. The handler only writes a byte into a pipe
// (async-signal-safe); the main loop reads it through a QSocketNotifier and calls onQuit.
// Relies on Qt Core and POSIX.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

class TQuitSignals : public QObject {
  Q_OBJECT

 public:
  // Install only once the engine has started: Chromium resets these signals to their default
  // actions while it starts up.
  explicit TQuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
  // Back to the default actions: a second signal during shutdown ends the process at once.
  ~TQuitSignals() override;

  bool IsInstalled() const { return FInstalled; }

 private:
  void OnSignal();

  std::function<void()> FOnQuit;
  QSocketNotifier* FNotifier = nullptr;
  bool FInstalled = false;
};
