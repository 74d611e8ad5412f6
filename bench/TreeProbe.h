// Readings of a run's process tree from /proc, and of the whole machine's busy CPU time, so that
// the CPU other work used meanwhile can be told apart from the run's own.
#pragma once

#include <QList>
#include <QString>

class TreeProbe {
 public:
  // Sum of the processes' proportional set sizes (smaps_rollup), KiB.
  static qint64 pssKiB(const QList<qint64>& pids);
  // The same without the program files' pages (Pss_Anon + Pss_Shmem): the memory the run holds
  // itself, whatever other programs share its libraries (another Qt WebEngine program running
  // beside it halves what its libraries' pages count for in the PSS).
  static qint64 pssOwnKiB(const QList<qint64>& pids);
  // CPU time all threads of the processes have run, ns (schedstat: finer than clock ticks).
  static qint64 cpuNs(const QList<qint64>& pids);
  // Voluntary context switches (a thread went to sleep and was woken again): of the process's
  // main thread, or of every thread of every process given.
  static qint64 mainThreadWakeUps(qint64 pid);
  static qint64 wakeUps(const QList<qint64>& pids);
  // A line "<name>: <n> kB" of /proc/<pid>/status, KiB; -1 when missing.
  static qint64 statusKiB(qint64 pid, const char* name);
  // Starts a new peak for VmHWM (the kernel's "clear_refs" 5).
  static bool resetPeak(qint64 pid);

  // Busy CPU time of the whole machine (every core, or the cores given), ns; and of this process.
  static qint64 machineBusyNs(const QList<int>& cores = {});
  static qint64 selfNs();
};
