#include "ListeningSockets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

struct Listener {
  QString address;
  QString inode;
};

struct AnyListener {
  quint16 port;
  QString inode;
};

// port 0: every listening socket.
QList<AnyListener> allListeners() {
  QList<AnyListener> found;
  for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();
    while (!file.atEnd()) {
      const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(u' ');
      if (fields.size() < 10 || fields[3] != u"0A") continue;
      const QStringList local = fields[1].split(u':');
      if (local.size() == 2) found << AnyListener{quint16(local[1].toUInt(nullptr, 16)), fields[9]};
    }
  }
  return found;
}

QList<Listener> listeners(quint16 port) {
  QList<Listener> found;
  for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();  // column titles
    while (!file.atEnd()) {
      // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode …
      const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(u' ');
      if (fields.size() < 10 || fields[3] != u"0A") continue;  // 0A: LISTEN
      const QStringList local = fields[1].split(u':');
      if (local.size() == 2 && local[1].toUInt(nullptr, 16) == port) found << Listener{local[0], fields[9]};
    }
  }
  return found;
}

}  // namespace

namespace ListeningSockets {

QStringList addresses(quint16 port) {
  QStringList found;
  for (const Listener& listener : listeners(port)) found << listener.address;
  return found;
}

QList<qint64> owners(quint16 port) {
  QSet<QString> sockets;
  for (const Listener& listener : listeners(port)) sockets << QStringLiteral("socket:[%1]").arg(listener.inode);
  QList<qint64> pids;
  if (sockets.isEmpty()) return pids;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
      if (sockets.contains(QFileInfo(fds.filePath(fd)).symLinkTarget().section(u'/', -1))) {
        pids << pid;
        break;
      }
  }
  return pids;
}

}  // namespace ListeningSockets

namespace ListeningSockets {

QList<quint16> portsOf(const QList<qint64>& pids) {
  QHash<QString, quint16> portOfSocket;
  for (const AnyListener& listener : allListeners())
    portOfSocket.insert(QStringLiteral("socket:[%1]").arg(listener.inode), listener.port);
  QList<quint16> ports;
  for (qint64 pid : pids) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
      const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget().section(u'/', -1);
      if (portOfSocket.contains(target) && !ports.contains(portOfSocket[target])) ports << portOfSocket[target];
    }
  }
  return ports;
}

}  // namespace ListeningSockets
