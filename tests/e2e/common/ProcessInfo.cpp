#include "ProcessInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

QList<ProcessInfo> ProcessInfo::all() {
  QList<ProcessInfo> processes;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // pid (comm) state ppid pgrp session …; comm may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 4) continue;
    ProcessInfo process;
    process.pid = pid;
    process.parent = fields[1].toLongLong();
    process.session = fields[3].toLongLong();
    process.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly))
      for (const QByteArray& argument : cmdline.readAll().split('\0'))
        if (!argument.isEmpty()) process.arguments << QString::fromLocal8Bit(argument);
    processes << process;
  }
  return processes;
}

QList<ProcessInfo> ProcessInfo::runOf(qint64 leader) {
  const QList<ProcessInfo> processes = all();
  QSet<qint64> members{leader};
  // Session first, then descendants until nothing new turns up.
  for (const ProcessInfo& process : processes)
    if (process.session == leader) members << process.pid;
  for (bool grown = true; grown;) {
    grown = false;
    for (const ProcessInfo& process : processes)
      if (members.contains(process.parent) && !members.contains(process.pid)) {
        members << process.pid;
        grown = true;
      }
  }
  QList<ProcessInfo> run;
  for (const ProcessInfo& process : processes)
    if (members.contains(process.pid)) run << process;
  return run;
}
