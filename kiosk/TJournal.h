// The systemd journal as a listener of the event log: each event becomes one journal entry with
// MESSAGE=Quessel: <line>, QUESSEL_EVENT=<name>, QUESSEL_<FIELD>=<value> for each of its fields,
// SYSLOG_IDENTIFIER=quessel and PRIORITY 6 (info), or 4 (warning) for an event whose name has
// the word "refused", "failed", "crashed" or "unreachable" in it. stderr stays as the event log
// writes it; a machine without a journal gets no entries and nothing else changes. Relies on Qt
// Core, the event log and libsystemd's sd_journal_sendv.
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "app/TEventLog.h"

class TJournal {
 public:
  // Where libsystemd sends its entries; it is there when journald runs.
  static constexpr const char* kSocket = "/run/systemd/journal/socket";
  static constexpr int kInfo = 6;
  static constexpr int kWarning = 4;

  // Listens to the event log when the journal's socket is there: the listener's id, 0 when not.
  static int ListenIfThere();

  // The entry of one event, "NAME=value" each; a field whose name the journal would not take
  // (not upper case letters, digits and underscores) is left out.
  static std::vector<QByteArray> Entry(const QByteArray& name, const QString& line, const TEventLog::Fields& fields);
  static int Priority(const QByteArray& name);
  // Sends one entry; without a journal it is lost, stderr still has the line.
  static void Send(const std::vector<QByteArray>& entry);
};
