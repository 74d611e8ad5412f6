#include "TProofOptions.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

#include "TLockdownOptions.h"
#include "TSwitchTable.h"

namespace {

const QString kKey = TSwitchTable::Name(TSwitch::ProofKey) + u'=';
const QString kHosts = TSwitchTable::Name(TSwitch::ProofHosts) + u'=';

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The whole of a file opened for reading, or why it could not be read.
bool readAll(int fd, QByteArray& bytes, QString& error) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = QStringLiteral("cannot be read (%1)").arg(systemError(errno));
      return false;
    }
    bytes.append(buffer, n);
  }
}

// Opens `path` for reading; the checks then look at what was opened, not at the name again.
int openFile(const QString& path, QString& error) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) return fd;
  error = errno == ENOENT ? QStringLiteral("no such file")
                          : QStringLiteral("cannot be read (%1)").arg(systemError(errno));
  return -1;
}

}  // namespace

bool TProofOptions::IsValidKeyId(const QString& keyId) {
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
  return allowed.match(keyId).hasMatch();
}

QString TProofOptions::LoadKey(const QString& file, QByteArray& key, QString& keyId) {
  QString why;
  const int fd = openFile(file, why);
  if (fd < 0) return QStringLiteral("%1: %2").arg(file, why);
  struct stat info {};
  QByteArray bytes;
  if (::fstat(fd, &info) != 0) {
    why = QStringLiteral("cannot be read (%1)").arg(systemError(errno));
  } else if (!S_ISREG(info.st_mode)) {
    // A pipe or a device would be read without end.
    why = QStringLiteral("not a plain file");
  } else if (info.st_mode & (S_IROTH | S_IWOTH)) {
    // As ssh refuses a private key others can read: anyone on the machine could make proofs.
    why = QStringLiteral("other users can %1 it (mode %2); allow only its owner and group, e.g. chmod 640")
              .arg(info.st_mode & S_IROTH ? QStringLiteral("read") : QStringLiteral("change"))
              .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
  } else if (readAll(fd, bytes, why) && bytes.size() < kMinKeyBytes) {
    why = QStringLiteral("holds %1 bytes; a key needs at least %2").arg(bytes.size()).arg(kMinKeyBytes);
  }
  ::close(fd);
  if (!why.isEmpty()) {
    bytes.fill('\0');
    return QStringLiteral("%1: %2").arg(file, why);
  }

  const QString idFile = file + QStringLiteral(".id");
  const int idFd = openFile(idFile, why);
  if (idFd < 0) {
    bytes.fill('\0');
    return QStringLiteral("%1: %2 (the key id belongs there)").arg(idFile, why);
  }
  QByteArray idBytes;
  readAll(idFd, idBytes, why);
  ::close(idFd);
  const QString id = QString::fromUtf8(idBytes).trimmed();
  if (why.isEmpty() && id.isEmpty()) why = QStringLiteral("the key id is empty");
  if (why.isEmpty() && !IsValidKeyId(id))
    why = QStringLiteral("the key id '%1' has characters other than A-Z a-z 0-9 . _ -").arg(id);
  if (!why.isEmpty()) {
    bytes.fill('\0');
    return QStringLiteral("%1: %2").arg(idFile, why);
  }
  key = bytes;
  keyId = id;
  return {};
}

bool TProofOptions::Parse(const QStringList& arguments, TProofOptions& options, QString& error) {
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (argument.startsWith(kKey)) {
      options.KeyFile = argument.mid(kKey.size());
      if (options.KeyFile.isEmpty()) {
        error = QStringLiteral("%1 needs a file: %1FILE").arg(kKey.chopped(1));
        return false;
      }
    } else if (argument.startsWith(kHosts)) {
      const QString list = argument.mid(kHosts.size());
      if (list.trimmed().isEmpty()) continue;  // none
      for (const QString& item : list.split(u',')) {
        QString why;
        const QString host = TLockdownOptions::NormalHost(item, why);
        if (host.isEmpty()) {
          error = QStringLiteral("%1: %2").arg(kHosts.chopped(1), why);
          return false;
        }
        if (!options.Hosts.contains(host)) options.Hosts << host;
      }
    } else if (argument == kKey.chopped(1) || argument == kHosts.chopped(1)) {
      error = QStringLiteral("%1 needs a value: %1=…").arg(argument);
      return false;
    }
  }
  if (options.KeyFile.isEmpty()) return true;
  if (const QString why = LoadKey(options.KeyFile, options.Key, options.KeyId); !why.isEmpty()) {
    error = QStringLiteral("%1: %2").arg(kKey.chopped(1), why);
    return false;
  }
  return true;
}
