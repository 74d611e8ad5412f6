// Makes sure a window manager runs on the display (maximized is a window manager's state):
// starts openbox when none does (with its default configuration, or the file given), and stops
// it again when this object goes.
#pragma once

#include <memory>

#include <QString>

class QProcess;
class X11Session;

class WindowManager {
 public:
  explicit WindowManager(const QString& configFile = {});
  ~WindowManager();

  // True when one runs (already, or started now); `error` says why not.
  bool ensure(X11Session& display, QString* error);
  bool startedHere() const { return FProcess != nullptr; }

 private:
  QString FConfigFile;
  std::unique_ptr<QProcess> FProcess;
};
