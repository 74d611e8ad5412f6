#include "TreeProbe.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after "<name>:" in a "name: value" text; -1 when missing.
qint64 field(const QByteArray& text, const QByteArray& name) {
  const qsizetype at = text.startsWith(name + ':') ? 0 : text.indexOf('\n' + name + ':');
  if (at < 0) return -1;
  const qsizetype from = text.indexOf(':', at) + 1;
  const qsizetype end = text.indexOf('\n', from);
  return text.mid(from, end < 0 ? -1 : end - from).trimmed().split(' ').value(0).toLongLong();
}

QStringList threadsOf(qint64 pid) {
  return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

qint64 TreeProbe::pssKiB(const QList<qint64>& pids) {
  qint64 sum = 0;
  for (const qint64 pid : pids) sum += qMax<qint64>(0, field(readFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)), "Pss"));
  return sum;
}

qint64 TreeProbe::pssOwnKiB(const QList<qint64>& pids) {
  qint64 sum = 0;
  for (const qint64 pid : pids) {
    const QByteArray rollup = readFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    sum += qMax<qint64>(0, field(rollup, "Pss_Anon")) + qMax<qint64>(0, field(rollup, "Pss_Shmem"));
  }
  return sum;
}

qint64 TreeProbe::cpuNs(const QList<qint64>& pids) {
  qint64 sum = 0;
  for (const qint64 pid : pids)
    for (const QString& thread : threadsOf(pid))
      sum += readFile(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(thread)).split(' ').value(0).toLongLong();
  return sum;
}

qint64 TreeProbe::mainThreadWakeUps(qint64 pid) {
  return field(readFile(QStringLiteral("/proc/%1/task/%1/status").arg(pid)), "voluntary_ctxt_switches");
}

qint64 TreeProbe::wakeUps(const QList<qint64>& pids) {
  qint64 sum = 0;
  for (const qint64 pid : pids)
    for (const QString& thread : threadsOf(pid))
      sum += qMax<qint64>(0, field(readFile(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(thread)),
                                   "voluntary_ctxt_switches"));
  return sum;
}

qint64 TreeProbe::statusKiB(qint64 pid, const char* name) {
  return field(readFile(QStringLiteral("/proc/%1/status").arg(pid)), name);
}

bool TreeProbe::resetPeak(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
  return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

qint64 TreeProbe::machineBusyNs(const QList<int>& cores) {
  // cpu  user nice system idle iowait irq softirq steal …, in clock ticks; cpuN: core N's.
  qint64 busy = 0;
  for (const QByteArray& line : readFile(QStringLiteral("/proc/stat")).split('\n')) {
    if (!line.startsWith("cpu")) break;
    const QList<QByteArray> ticks = line.simplified().split(' ');
    if (cores.isEmpty() ? ticks[0] != "cpu" : !cores.contains(ticks[0].mid(3).toInt()) || ticks[0] == "cpu") continue;
    for (int i = 1; i < ticks.size() && i <= 8; ++i)
      if (i != 4 && i != 5) busy += ticks[i].toLongLong();
  }
  return busy * (1000000000 / sysconf(_SC_CLK_TCK));
}

qint64 TreeProbe::selfNs() { return cpuNs({qint64(getpid())}); }
