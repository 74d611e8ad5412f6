#include "TEventLog.h"

#include <cstdio>
#include <map>

namespace {

std::map<int, TEventLog::Listener>& Listeners() {
  static std::map<int, TEventLog::Listener> listeners;
  return listeners;
}

}  // namespace

void TEventLog::Event(const QByteArray& name, const QString& line, const Fields& fields) {
  std::fprintf(stderr, "Quessel: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  // A copy: a listener may listen or unlisten while it is told.
  const auto listeners = Listeners();
  for (const auto& [id, listener] : listeners) listener(name, line, fields);
}

int TEventLog::Listen(Listener listener) {
  static int next = 0;
  Listeners().emplace(++next, std::move(listener));
  return next;
}

void TEventLog::Unlisten(int id) { Listeners().erase(id); }
