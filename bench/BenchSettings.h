// How much each run measures; the tiny mode keeps the benchmark working in CI in little time.
#pragma once

#include <QList>
#include <QString>

struct BenchSettings {
  int pairs = 5;
  bool warmUp = true;
  int idleMs = 10000;
  int settleMs = 3000;  // from the load event to the memory reading
  int helloCalls = 10000;
  qint64 localBytes = 300ll << 20;
  qint64 tableBytes = 5ll << 20;
  int soakPages = 500;  // 0: no soak
  bool startAndIdleOnly = false;  // no table, calls or local file: many rounds in little time
  bool startAndTableOnly = false;  // no idle phase, calls or local file: the heavy page's rounds
  // Other work may use this much CPU (% of one core) while a run is measured; more and the run
  // counts as disturbed and is repeated, up to `retries` times.
  double quietLimitPct = 10;
  int retries = 2;
  QString cpus;  // taskset's list: every subject runs on these cores (empty: wherever)
  QList<int> cores;  // the same as numbers: other work is looked for on these only
  QString lockPath;  // held during a round (other users of the DevTools port take it too)
};
