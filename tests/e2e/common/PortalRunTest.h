// The base of a QtTest case that runs the real program against a fixture portal: the X display
// with a window manager on it (maximized is the window manager's state), the portal's fixture
// server on loopback, and the run itself. The case routes the portal's pages and ends the run.
#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QString>

#include "FixtureServer.h"
#include "QuesselRun.h"
#include "WindowManager.h"
#include "X11Session.h"

class PortalRunTest : public QObject {
 protected:
  // Checks the display, starts a window manager when none runs and opens the portal server;
  // false with `error` saying what is missing.
  bool prepareStage(QString* error);
  // Starts FRun, named `name`, with the portal's host names mapped to the portal server; false
  // with FRun->errorString() saying why.
  bool startRun(const QString& name);
  // The run's windows among the window manager's top-level windows.
  QList<xcb_window_t> windowsOf(const QuesselRun& run) { return FDisplay.clientWindowsOf(run.processes()); }

  X11Session FDisplay;
  WindowManager FWindowManager;
  FixtureServer FPortal;
  std::unique_ptr<QuesselRun> FRun;
};
