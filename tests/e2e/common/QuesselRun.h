// One run of the real quessel program: in its own working folder and session, with the portal
// and search hosts mapped to a loopback port, optionally through a launcher (as another user, in
// a namespace of its own); the whole process tree is ended when it goes.
#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "E2eEnvironment.h"
#include "ProcessInfo.h"

class QuesselRun {
 public:
  explicit QuesselRun(const QString& name);
  ~QuesselRun();

  // Sends the portal and search hosts to 127.0.0.1:port.
  void mapHostsTo(quint16 port) { FPort = port; }
  void addArguments(const QStringList& arguments) { FExtraArguments << arguments; }
  // Starts the program through `launcher`, a command that ends by running what follows it (the
  // program and its arguments), e.g. "runuser -u <user> --"; `asRoot` tells whether the program
  // then runs as root, where Chromium needs --no-sandbox.
  void setLauncher(const QStringList& launcher, bool asRoot) {
    FLauncher = launcher;
    FAsRoot = asRoot;
  }
  void setEnvironment(const QProcessEnvironment& environment) { FProcess->setProcessEnvironment(environment); }

  // Runs in `folder` instead of a fresh one (its log stays in the run's own folder).
  void setWorkingFolder(const QString& folder) { FWorkingFolder = folder; }
  // Starts without waiting for the DevTools port to be free (a test that holds it on purpose).
  void setDevToolsPortMayBeTaken(bool mayBeTaken) { FWaitForPort = !mayBeTaken; }
  // Another executable than the built quessel that runs quessel's entry routine (a test
  // executable that also drives the window from inside).
  void setProgram(const QString& program) { FProgram = program; }
  QString program() const { return FProgram; }

  // Starts the program once no other program listens on the DevTools port (runs share it).
  bool start();
  QString errorString() const { return FError; }
  QStringList arguments() const;
  // The working folder.
  QString folder() const { return FWorkingFolder.isEmpty() ? FFolder.path() : FWorkingFolder; }
  qint64 pid() const { return FPid; }

  bool isRunning() const;
  // Waits, processing events, for the program to end; false when it is still running then.
  bool waitForExit(int timeoutMs);
  int exitCode() const { return FProcess->exitCode(); }
  QProcess::ExitStatus exitStatus() const { return FProcess->exitStatus(); }
  // Milliseconds from start to the end of the program; -1 while it runs.
  qint64 endedAfterMs() const { return FEndedAfterMs; }
  qint64 msSinceStart() const { return FClock.elapsed(); }

  // Waits until the run's browser process serves the DevTools protocol on its port.
  bool waitForDevTools(int timeoutMs);
  // Who listens on the DevTools port now (pids and command lines), for failure messages.
  static QString portOwners();

  // The program and everything it started that still lives.
  QList<ProcessInfo> processes() const;
  // The run's renderers: forked from a zygote, they keep its command line; they are the
  // zygote-born processes with no children of their own.
  QList<ProcessInfo> renderers() const;
  // The program's output so far (stdout and stderr), for failure messages.
  QString output() const;

  // Ends the whole run at once (SIGTERM, then SIGKILL to what is left).
  void kill();

 private:
  E2e::RunFolder FFolder;
  QString FProgram = E2e::programPath();
  std::unique_ptr<QProcess> FProcess;
  quint16 FPort = 0;
  QStringList FExtraArguments;
  QString FWorkingFolder;
  bool FWaitForPort = true;
  QStringList FLauncher;
  bool FAsRoot = E2e::isRoot();
  qint64 FPid = 0;
  qint64 FEndedAfterMs = -1;
  QString FError;
  QElapsedTimer FClock;
};
