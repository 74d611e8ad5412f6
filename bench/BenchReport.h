// The benchmark's results: every run, the medians per browser, Quessel's per-pair ratios to each
// other browser, a printed table, the JSON file, and a comparison with an earlier JSON file.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class BenchReport {
 public:
  // `subjects` in their order; the first is the one the others are compared with.
  explicit BenchReport(const QStringList& subjects) : FSubjects(subjects) {}

  // A run of round `round` (a pair: every subject once).
  void add(int round, const QJsonObject& run);
  void setMachine(const QJsonObject& machine) { FMachine = machine; }

  QJsonObject toJson() const;
  QString table() const;
  // Quessel's medians now against those of `earlier` (a JSON file this class wrote).
  QString compare(const QJsonObject& earlier) const;
  // Every run of every subject had the same viewport (CSS pixels and pixel ratio).
  bool viewportsAgree() const;
  // The viewports seen in `subject`'s runs, each once.
  QStringList viewports(const QString& subject) const;

 private:
  QJsonObject medians(const QString& subject) const;
  double pairRatio(const QString& other, const QString& figure) const;

  QStringList FSubjects;
  QJsonArray FRuns;
  QJsonObject FMachine;
};
