// The journal's native protocol, as a test reads what libsystemd sent: one datagram holds one
// entry, "NAME=value\n" lines, or a name, "\n", a 64-bit little-endian length, the value and
// "\n" for a value that holds a newline. Header only; relies on Qt Core.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace JournalEntry {

using Entry = QMap<QByteArray, QByteArray>;

// The entry of one datagram; `binary` (when given) gets the names sent in the binary-safe form.
// An empty entry and a reason in `error` for what the protocol does not allow (a name twice
// included: the listener sends each once).
inline Entry Parse(const QByteArray& data, QString* error, QSet<QByteArray>* binary = nullptr) {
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
      if (binary) binary->insert(key);
      at = start + qsizetype(length) + 1;
    }
    if (!name.match(QString::fromLatin1(key)).hasMatch()) return *error = QString::fromLatin1("not a field's name: " + key), Entry();
    if (entry.contains(key)) return *error = QString::fromLatin1("sent twice: " + key), Entry();
    entry.insert(key, value);
  }
  return entry;
}

}  // namespace JournalEntry
