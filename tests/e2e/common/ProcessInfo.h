// Processes of a run, read from /proc.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct ProcessInfo {
  qint64 pid = 0;
  qint64 parent = 0;
  qint64 session = 0;
  QString executable;  // target of /proc/<pid>/exe
  QStringList arguments;

  static QList<ProcessInfo> all();
  // Processes in the session `leader` started, together with all descendants of `leader`.
  static QList<ProcessInfo> runOf(qint64 leader);
};
