// The one way Quessel reports what happened at a kiosk: each event is one "Quessel: …" line on
// stderr, as the kiosk session's log has always had it, and it is handed to whoever listens
// (the journal, the metrics file). An event has a short name in lower case with dashes
// ("renderer-ended", "navigation-refused") and fields of its own; fields never hold a secret
// or anything the candidate typed. Relies on Qt Core only.
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

class TEventLog {
 public:
  // A field's name is upper case letters, digits and underscores (the journal's rule);
  // it is sent as QUESSEL_<name>.
  using Field = std::pair<QByteArray, QString>;
  using Fields = std::vector<Field>;
  using Listener = std::function<void(const QByteArray& name, const QString& line, const Fields& fields)>;

  // Writes "Quessel: <line>" to stderr, then tells every listener.
  static void Event(const QByteArray& name, const QString& line, const Fields& fields = {});

  // Listeners stay for the life of the process; the returned id takes one away again.
  static int Listen(Listener listener);
  static void Unlisten(int id);
};
