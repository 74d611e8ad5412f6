// A journal's socket of the test's own: a datagram socket bound where libsystemd sends its
// entries (in a mount namespace where that folder is the test's, see private-journal.sh), that
// anyone may send to, as journald's is. It reads what arrives while the test's event loop runs
// and gives each datagram back as the fields of the journal's native protocol. Relies on Qt Core.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

class JournalSocket : public QObject {
 public:
  using Entry = QMap<QByteArray, QByteArray>;

  ~JournalSocket() override;

  // Binds a fresh socket at `path` (whatever lay there goes), writable by every user.
  bool bind(const QString& path);
  QString errorString() const { return FError; }
  // Reads no more; the socket's file stays, as a journal that went away leaves it.
  void close();

  // Takes what has arrived (the event loop does it too).
  void readPending();
  // The datagrams so far, as they came, and their entries (a datagram the protocol does not
  // allow has none: problems() says why).
  QList<QByteArray> datagrams() const { return FDatagrams; }
  QList<Entry> entries() const { return FEntries; }
  QStringList problems() const { return FProblems; }

  // One datagram of the native protocol: "NAME=value" lines, or a name line, a 64-bit
  // little-endian length, the bytes and a newline for a value with a newline in it. An empty
  // entry and the reason in `error` for what the protocol does not allow (a name twice too:
  // Quessel sends each once).
  static Entry parse(const QByteArray& datagram, QString* error);

 private:
  int FFd = -1;
  QSocketNotifier* FNotifier = nullptr;
  QString FError;
  QList<QByteArray> FDatagrams;
  QList<Entry> FEntries;
  QStringList FProblems;
};
