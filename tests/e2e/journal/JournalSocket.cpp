#include "JournalSocket.h"

#include "tests/support/JournalEntry.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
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
  return JournalEntry::Parse(data, error);
}
