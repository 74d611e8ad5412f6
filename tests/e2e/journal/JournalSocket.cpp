#include "JournalSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>

JournalSocket::~JournalSocket() { close(); }

bool JournalSocket::bind(const QString& path) {
  close();
  const QByteArray file = QFile::encodeName(path);
  sockaddr_un address{};
  if (size_t(file.size()) >= sizeof address.sun_path) return FError = path + QStringLiteral(": too long"), false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, file.constData(), size_t(file.size()));
  ::unlink(file.constData());
  FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(file.constData(), 0666) != 0) {
    FError = QStringLiteral("cannot bind %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    close();
    return false;
  }
  FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &JournalSocket::readPending);
  return true;
}

void JournalSocket::close() {
  delete FNotifier;
  FNotifier = nullptr;
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void JournalSocket::readPending() {
  if (FFd < 0) return;
  QByteArray buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t size = ::recv(FFd, buffer.data(), size_t(buffer.size()), MSG_TRUNC);
    if (size < 0) return;
    if (size > buffer.size()) {
      FProblems << QStringLiteral("a datagram of %1 bytes, cut").arg(size);
      continue;
    }
    const QByteArray datagram = buffer.left(size);
    FDatagrams << datagram;
    QString error;
    const Entry entry = parse(datagram, &error);
    if (error.isEmpty())
      FEntries << entry;
    else
      FProblems << error + QStringLiteral(": ") + QString::fromLatin1(datagram.toPercentEncoding(" =_-:"));
  }
}

JournalSocket::Entry JournalSocket::parse(const QByteArray& data, QString* error) {
  static const QRegularExpression name(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
  Entry entry;
  qsizetype at = 0;
  while (at < data.size()) {
    const qsizetype end = data.indexOf('\n', at);
    if (end < 0) return *error = QStringLiteral("no newline after byte %1").arg(at), Entry();
    const QByteArray line = data.mid(at, end - at);
    QByteArray key, value;
    if (const qsizetype equals = line.indexOf('='); equals >= 0) {
      key = line.left(equals);
      value = line.mid(equals + 1);
      at = end + 1;
    } else {
      key = line;
      const qsizetype start = end + 9;
      if (start > data.size()) return *error = QString::fromLatin1(key + ": no length"), Entry();
      quint64 length = 0;
      for (int i = 7; i >= 0; --i) length = length << 8 | quint8(data[end + 1 + i]);
      if (length >= quint64(data.size() - start) || data[start + qsizetype(length)] != '\n')
        return *error = QStringLiteral("%1: %2 bytes and a newline are not there").arg(QString::fromLatin1(key)).arg(length),
               Entry();
      value = data.mid(start, qsizetype(length));
      at = start + qsizetype(length) + 1;
    }
    if (!name.match(QString::fromLatin1(key)).hasMatch()) return *error = QString::fromLatin1("not a field's name: " + key), Entry();
    if (entry.contains(key)) return *error = QString::fromLatin1("sent twice: " + key), Entry();
    entry.insert(key, value);
  }
  return entry;
}
