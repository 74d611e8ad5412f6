#include "UnprivilegedUser.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QProcess>

bool UnprivilegedUser::lookUp() {
  const passwd* entry = ::getpwnam(FName.toLocal8Bit().constData());
  if (!entry) return false;
  FUid = entry->pw_uid;
  FGid = entry->pw_gid;
  FHome = QString::fromLocal8Bit(entry->pw_dir);
  return true;
}

bool UnprivilegedUser::ensure() {
  if (lookUp()) return true;
  QProcess useradd;
  useradd.setProcessChannelMode(QProcess::MergedChannels);
  useradd.start(QStringLiteral("useradd"), {QStringLiteral("-r"), QStringLiteral("-m"), FName});
  useradd.waitForFinished(30000);
  // Another test may have created it meanwhile.
  if (lookUp()) return true;
  FError = QStringLiteral("cannot create the user %1: %2").arg(FName, QString::fromLocal8Bit(useradd.readAll()));
  return false;
}

QStringList UnprivilegedUser::launcher() const {
  return {QStringLiteral("runuser"), QStringLiteral("-u"), FName, QStringLiteral("--")};
}

bool UnprivilegedUser::take(const QString& folder) {
  if (::chown(QFile::encodeName(folder).constData(), FUid, FGid) != 0) {
    FError = QStringLiteral("cannot hand %1 to %2: %3").arg(folder, FName, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  // The test folders above (mktemp -d makes them private) need only be passable, not readable.
  for (QDir above(folder); above.cdUp() && !above.isRoot();) {
    const QByteArray path = QFile::encodeName(above.path());
    struct stat status;
    if (::stat(path.constData(), &status) == 0 && !(status.st_mode & S_IXOTH))
      ::chmod(path.constData(), (status.st_mode & 07777) | S_IXOTH);
  }
  return true;
}

bool UnprivilegedUser::environmentFor(const QString& folder, QProcessEnvironment* environment) {
  environment->insert(QStringLiteral("HOME"), FHome);
  const QString cookies = environment->value(QStringLiteral("XAUTHORITY"));
  if (cookies.isEmpty()) return true;
  // xvfb-run keeps its cookie where only root reads it: copy the display's entry.
  QProcess extract;
  extract.start(QStringLiteral("xauth"), {QStringLiteral("-f"), cookies, QStringLiteral("nextract"),
                                          QStringLiteral("-"), environment->value(QStringLiteral("DISPLAY"))});
  extract.waitForFinished(10000);
  const QByteArray entry = extract.readAllStandardOutput();
  const QString copy = folder + QStringLiteral("/Xauthority");
  QProcess merge;
  merge.start(QStringLiteral("xauth"),
              {QStringLiteral("-q"), QStringLiteral("-f"), copy, QStringLiteral("nmerge"), QStringLiteral("-")});
  merge.waitForStarted(10000);
  merge.write(entry);
  merge.closeWriteChannel();
  merge.waitForFinished(10000);
  if (entry.isEmpty() || merge.exitCode() != 0 ||
      ::chown(QFile::encodeName(copy).constData(), FUid, FGid) != 0) {
    FError = QStringLiteral("cannot copy the X cookie for %1: %2%3")
                 .arg(FName, QString::fromLocal8Bit(extract.readAllStandardError()),
                      QString::fromLocal8Bit(merge.readAllStandardError()));
    return false;
  }
  environment->insert(QStringLiteral("XAUTHORITY"), copy);
  return true;
}
