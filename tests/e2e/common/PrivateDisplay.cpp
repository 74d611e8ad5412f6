#include "PrivateDisplay.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QFile>
#include <QProcess>
#include <QTest>

PrivateDisplay::PrivateDisplay(const QString& size) : FSize(size) {}

PrivateDisplay::~PrivateDisplay() {
  if (!FServer) return;
  FServer->terminate();
  if (!FServer->waitForFinished(5000)) {
    FServer->kill();
    FServer->waitForFinished(5000);
  }
}

bool PrivateDisplay::start() {
  // Xvfb tells the number it took through -displayfd; its standard output serves as that file.
  // Without -noreset it resets whenever its last client leaves, and refuses the next one that
  // comes in that moment: a program started right after another's window closed.
  FServer = std::make_unique<QProcess>();
  FServer->setProgram(QStringLiteral("Xvfb"));
  FServer->setArguments({QStringLiteral("-noreset"), QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         FSize});
  FServer->setProcessChannelMode(QProcess::SeparateChannels);
  FServer->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  FServer->start();
  if (!FServer->waitForStarted(10000)) {
    FError = QStringLiteral("cannot start Xvfb: %1").arg(FServer->errorString());
    return false;
  }
  QByteArray number;
  if (!QTest::qWaitFor(
          [&] {
            number += FServer->readAllStandardOutput();
            return number.endsWith('\n') || FServer->state() == QProcess::NotRunning;
          },
          20000) ||
      number.trimmed().isEmpty()) {
    FError = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(FServer->readAllStandardError()));
    return false;
  }
  FName = u':' + QString::fromLatin1(number.trimmed());
  return true;
}
