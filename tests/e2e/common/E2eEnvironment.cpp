#include "E2eEnvironment.h"

#include <unistd.h>

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "quessel_config.h"

namespace E2e {

// The install test points the tests at the installed program instead of the build's.
QString programPath() {
  const QString installed = qEnvironmentVariable("QUESSEL_PROGRAM_UNDER_TEST");
  return installed.isEmpty() ? QStringLiteral(QUESSEL_E2E_PROGRAM) : installed;
}
QString portalHost() { return QStringLiteral(QUESSEL_PORTAL_HOST); }
QString searchHost() { return QStringLiteral(QUESSEL_SEARCH_HOST); }
bool isRoot() { return geteuid() == 0; }

QString hostResolverRules(quint16 port) {
  return QStringLiteral("--host-resolver-rules=MAP %1 127.0.0.1:%3, MAP %2 127.0.0.1:%3")
      .arg(portalHost(), searchHost())
      .arg(port);
}

QString copyProgramInto(const QString& folder, const QStringList& alsoNames) {
  const QFileInfo program(programPath());
  if (!QDir().mkpath(folder)) return {};
  for (const QString& name : QStringList{program.fileName(), QStringLiteral("libquessel_engine.so")} + alsoNames) {
    const QString target = folder + u'/' + name;
    QFile::remove(target);
    if (!QFile::copy(program.dir().filePath(name), target)) {
      qWarning("cannot copy %s into %s", qPrintable(name), qPrintable(folder));
      return {};
    }
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions runnable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(target, QFileInfo(target).isExecutable() ? readable | runnable : readable);
  }
  return folder + u'/' + program.fileName();
}

QString displayProblem() {
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    return QStringLiteral("no X display (DISPLAY is not set): run the tests with scripts/test.sh "
                          "or under xvfb-run");
  return {};
}

RunFolder::RunFolder(const QString& name) {
  const QString base = qEnvironmentVariable("QUESSEL_TEST_WORKDIR");
  if (base.isEmpty()) {
    FTemporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quessel-%1-XXXXXX").arg(name));
    FPath = FTemporary->path();
    return;
  }
  static std::atomic<int> counter = 0;
  FPath = QStringLiteral("%1/%2-%3-%4").arg(base, name).arg(QCoreApplication::applicationPid()).arg(++counter);
  QDir().mkpath(FPath);
}

RunFolder::~RunFolder() = default;

QString RunFolder::filePath(const QString& name) const { return FPath + u'/' + name; }

}  // namespace E2e
