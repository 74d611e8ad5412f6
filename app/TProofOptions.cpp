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

// The whole of a file opened for reading, or why it could not be read: `tooLarge` past `limit`
// bytes (the file may have grown since it was checked).
bool readAll(int fd, qint64 limit, const QString& tooLarge, QByteArray& bytes, QString& error) {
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
    if (bytes.size() > limit) {
      error = tooLarge;
      return false;
    }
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

// What keeps the opened file from being read: not a plain file (a pipe or a device would be read
// without end), or `tooLarge` past `limit` bytes; empty when it may be read.
QString plainFileProblem(int fd, qint64 limit, const QString& tooLarge, struct stat& info) {
  if (::fstat(fd, &info) != 0) return QStringLiteral("cannot be read (%1)").arg(systemError(errno));
  if (!S_ISREG(info.st_mode)) return QStringLiteral("not a plain file");
  if (info.st_size > limit) return tooLarge;
  return {};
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
  const QString tooLarge = QStringLiteral("holds more than %1 bytes; a key has at most %1").arg(kMaxKeyBytes);
  why = plainFileProblem(fd, kMaxKeyBytes, tooLarge, info);
  if (why.isEmpty() && (info.st_mode & (S_IROTH | S_IWOTH))) {
    // As ssh refuses a private key others can read: anyone on the machine could make proofs.
    why = QStringLiteral("other users can %1 it (mode %2); allow only its owner and group, e.g. chmod 640")
              .arg(info.st_mode & S_IROTH ? QStringLiteral("read") : QStringLiteral("change"))
              .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
  } else if (why.isEmpty() && readAll(fd, kMaxKeyBytes, tooLarge, bytes, why) && bytes.size() < kMinKeyBytes) {
    why = QStringLiteral("holds %1 bytes; a key needs at least %2").arg(bytes.size()).arg(kMinKeyBytes);
  }
  ::close(fd);
  if (!why.isEmpty()) {
    bytes.fill('\0');
    return QStringLiteral("%1: %2").arg(file, why);
  }

  // The id file has the same checks, less the mode: the id is no secret.
  const QString idFile = file + QStringLiteral(".id");
  const int idFd = openFile(idFile, why);
  if (idFd < 0) {
    bytes.fill('\0');
    return QStringLiteral("%1: %2 (the key id belongs there)").arg(idFile, why);
  }
  QByteArray idBytes;
  struct stat idInfo {};
  const QString idTooLarge =
      QStringLiteral("holds more than %1 bytes; a key id file holds one short line").arg(kMaxKeyIdFileBytes);
  why = plainFileProblem(idFd, kMaxKeyIdFileBytes, idTooLarge, idInfo);
  if (why.isEmpty()) readAll(idFd, kMaxKeyIdFileBytes, idTooLarge, idBytes, why);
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
