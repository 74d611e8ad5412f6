#include "ListeningSockets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

struct Listener {
  QString address;
  QString inode;
};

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
