#include "WindowManager.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QProcess>
#include <QTest>

#include "X11Session.h"

WindowManager::WindowManager(const QString& configFile) : FConfigFile(configFile) {}

WindowManager::~WindowManager() {
  if (!FProcess) return;
  FProcess->terminate();
  if (!FProcess->waitForFinished(3000)) {
    FProcess->kill();
    FProcess->waitForFinished(3000);
  }
}

bool WindowManager::ensure(X11Session& display, QString* error) {
  if (!display.isConnected()) {
    *error = QStringLiteral("no connection to the X display");
    return false;
  }
  if (!display.windowManager().isEmpty()) return true;

  FProcess = std::make_unique<QProcess>();
  FProcess->setProgram(QStringLiteral("openbox"));
  // No session manager; openbox's default configuration unless one is given.
  QStringList arguments{QStringLiteral("--sm-disable")};
  if (!FConfigFile.isEmpty()) arguments << QStringLiteral("--config-file") << FConfigFile;
  FProcess->setArguments(arguments);
  FProcess->setProcessChannelMode(QProcess::MergedChannels);
  // Gone with the test, also when the test is killed.
  FProcess->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  FProcess->start();
  if (!FProcess->waitForStarted(5000)) {
    *error = QStringLiteral("cannot start openbox: %1").arg(FProcess->errorString());
    FProcess.reset();
    return false;
  }
  if (!QTest::qWaitFor([&] { return !display.windowManager().isEmpty(); }, 10000)) {
    *error = QStringLiteral("openbox did not take over the display: %1")
                 .arg(QString::fromLocal8Bit(FProcess->readAll()));
    return false;
  }
  return true;
}
