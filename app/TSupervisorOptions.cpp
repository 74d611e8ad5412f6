#include "TSupervisorOptions.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "TSwitchTable.h"

namespace {

const QString kFile = TSwitchTable::Name(TSwitch::Supervisor) + u'=';
const QString kKeys = TSwitchTable::Name(TSwitch::SupervisorKeys) + u'=';

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The checks look at what was opened, not at the name again; a file that grows past the limit
// while it is read is refused as well.
QString readFile(const QString& path, QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT ? QStringLiteral("no such file") : QStringLiteral("cannot be read (%1)").arg(systemError(errno));
  const QString tooLarge =
      QStringLiteral("holds more than %1 bytes; the file holds one line made by mkpasswd").arg(TSupervisorOptions::kMaxFileBytes);
  QString why;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = QStringLiteral("cannot be read (%1)").arg(systemError(errno));
  } else if (!S_ISREG(info.st_mode)) {
    why = QStringLiteral("not a plain file");
  } else if (info.st_size > TSupervisorOptions::kMaxFileBytes) {
    why = tooLarge;
  } else if (info.st_mode & (S_IROTH | S_IWOTH)) {
    // Others could try passwords against a hash they can read at their leisure, or put their own.
    why = QStringLiteral("other users can %1 it (mode %2); allow only its owner and group, e.g. chmod 640")
              .arg(info.st_mode & S_IROTH ? QStringLiteral("read") : QStringLiteral("change"))
              .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
  }
  char buffer[512];
  while (why.isEmpty()) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      why = QStringLiteral("cannot be read (%1)").arg(systemError(errno));
    } else {
      bytes.append(buffer, n);
      if (bytes.size() > TSupervisorOptions::kMaxFileBytes) why = tooLarge;
    }
  }
  ::close(fd);
  return why;
}

}  // namespace

QString TSupervisorOptions::HashProblem(const QByteArray& hash) {
  switch (crypt_checksalt(hash.constData())) {
    case CRYPT_SALT_OK:
      break;
    case CRYPT_SALT_METHOD_LEGACY:
    case CRYPT_SALT_TOO_CHEAP:
      // A plain password reads as the oldest method's hash too.
      return QStringLiteral("its hash method is too weak (or it is no hash); make it with mkpasswd");
    default:
      return QStringLiteral("libcrypt does not check its hash method; make it with mkpasswd");
  }
  // A method and salt alone pass the method's check, yet no password would ever match them: a
  // whole hash, given back as the setting, comes back as long as it went in.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* result = crypt_rn("", hash.constData(), data.get(), int(sizeof(crypt_data)));
  if (!result || result[0] == '*' || qsizetype(std::strlen(result)) != hash.size())
    return QStringLiteral("it holds no whole hash, only its method and salt; make it with mkpasswd");
  return {};
}

QString TSupervisorOptions::LoadHash(const QString& file, QByteArray& hash) {
  QByteArray bytes;
  QString why = readFile(file, bytes);
  QByteArray line = bytes.trimmed();
  if (why.isEmpty() && line.isEmpty()) why = QStringLiteral("is empty; it holds one line made by mkpasswd");
  if (why.isEmpty() && (line.contains('\n') || line.contains('\r')))
    why = QStringLiteral("holds more than one line; it holds one line made by mkpasswd");
  if (why.isEmpty()) why = HashProblem(line);
  bytes.fill('\0');
  if (!why.isEmpty()) {
    line.fill('\0');
    return QStringLiteral("%1: %2").arg(file, why);
  }
  hash = line;
  return {};
}

bool TSupervisorOptions::Parse(const QStringList& arguments, TSupervisorOptions& options, QString& error) {
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (argument.startsWith(kFile)) {
      options.File = argument.mid(kFile.size());
      if (options.File.isEmpty()) {
        error = QStringLiteral("%1 needs a file: %1=FILE").arg(kFile.chopped(1));
        return false;
      }
    } else if (argument.startsWith(kKeys)) {
      const QString text = argument.mid(kKeys.size());
      const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
      // One chord with a modifier: a plain key would be typed by candidates.
      const bool plain = keys.count() == 1 &&
                         !(keys[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (keys.count() != 1 || keys[0].key() == Qt::Key_unknown || plain) {
        error = QStringLiteral("%1: '%2' is not one key with Ctrl, Alt or Meta (e.g. Ctrl+Alt+Shift+S)")
                    .arg(kKeys.chopped(1), text);
        return false;
      }
      options.Keys = keys;
    } else if (argument == kFile.chopped(1) || argument == kKeys.chopped(1)) {
      error = QStringLiteral("%1 needs a value: %1=…").arg(argument);
      return false;
    }
  }
  if (options.File.isEmpty()) return true;
  if (const QString why = LoadHash(options.File, options.Hash); !why.isEmpty()) {
    error = QStringLiteral("%1: %2").arg(kFile.chopped(1), why);
    return false;
  }
  return true;
}
