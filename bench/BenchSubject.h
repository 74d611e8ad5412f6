// One browser the benchmark measures: how to start it on an address, and what it offers beyond
// plain pages (Quessel's `app` object and `local` scheme).
#pragma once

#include <QString>
#include <QStringList>

struct BenchSubject {
  QString name;
  QString program;
  // Arguments after the host mapping (and --no-sandbox as root); `folder` is the run's own.
  QStringList (*arguments)(const QString& url, const QString& folder) = nullptr;
  bool hasApp = false;
  // Answers prompt() at once (the bare view): the engine's own round trip can be timed.
  bool answersPrompt = false;
};
