// One run of one browser against the benchmark's site, from start to the end of its last
// process: every figure of the run as JSON, with the CPU that other work used meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QJsonObject>

#include "BenchSettings.h"
#include "BenchSubject.h"

class BenchFixture;
class CdpClient;
class QuesselRun;

class BenchRunner {
 public:
  BenchRunner(BenchFixture& fixture, const BenchSettings& settings) : FFixture(fixture), FSettings(settings) {}

  // Start, memory, idle, the large table, and (where the browser has them) bridge calls and the
  // `local` scheme (only start and idle when the settings say so). "error" is set when a step
  // failed; "disturbed" when other work ran.
  QJsonObject measure(const BenchSubject& subject);
  // The soak: many navigations with pop-ups, memory and process count after a few and after all.
  QJsonObject soak(const BenchSubject& subject);

 private:
  struct Gauge;  // CPU of the machine, the tree and this program from one moment on
  bool start(QuesselRun& run, const BenchSubject& subject, CdpClient& cdp, QJsonObject& out);
  bool measureIdle(QuesselRun& run, QJsonObject& out);
  bool measureTable(QuesselRun& run, CdpClient& cdp, QJsonObject& out);
  // Times `call` from a page, in groups of ten; `key`_ms (median per call) and `key`_per_s.
  bool measureCalls(CdpClient& cdp, const QString& call, const QString& key, QJsonObject& out);
  bool measureLocal(QuesselRun& run, CdpClient& cdp, QJsonObject& out);
  bool navigate(CdpClient& cdp, const QString& path, const QString& mark, int timeoutMs);
  void noteOutside(QJsonObject& out, const QString& key, double percent);

  BenchFixture& FFixture;
  BenchSettings FSettings;
  qint64 FLaunchedAt = 0;  // epoch ms
};
