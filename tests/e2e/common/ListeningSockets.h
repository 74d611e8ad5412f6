// Which processes listen on a TCP port of this machine (from /proc/net and the processes'
// open files), to tell a run's own DevTools endpoint from another program's on the same port.
#pragma once

#include <QList>
#include <QStringList>

namespace ListeningSockets {

// Local addresses (hex, as /proc/net/tcp* writes them) of the sockets listening on `port`.
QStringList addresses(quint16 port);
// Processes holding a socket that listens on `port`.
QList<qint64> owners(quint16 port);
// The TCP ports that any of `pids` listens on.
QList<quint16> portsOf(const QList<qint64>& pids);

}  // namespace ListeningSockets
