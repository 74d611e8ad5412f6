// Keeps the metrics file up to date while Quessel runs: counts the events of the event log
// (outages, renderer ends, idle resets, refusals), follows what the window shows and whether the
// candidate is at work, and writes the file on each change, at most once per kMinIntervalMs
// (changes in between go into the next write). Finish() writes quessel_up 0 at a clean end.
// Relies on Qt Core/Gui, the event log, the idle reset's idea of input and TMetricsFile.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "app/TEventLog.h"
#include "TMetricsText.h"

class TMetrics : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMinIntervalMs = 250;
  // The idle time when no idle reset is set: how long input keeps the candidate counted active.
  static constexpr int kDefaultActiveSeconds = 300;

  // Writes into folder from the first change on; start: what does not change (versions, the
  // start, the session's counts). portalHost: the host whose pages are the portal's answers.
  // activeSeconds: input within that long counts as the candidate's activity (0: the default).
  TMetrics(const QString& folder, const TMetricsText& start, const QString& portalHost, int activeSeconds,
           QObject* parent = nullptr);
  ~TMetrics() override;

  // The window's main frame has shown url (httpStatus 0: no answer from the web).
  void PageShown(const QString& url, int httpStatus);
  // The idle countdown shows or has gone.
  void CountdownShown(bool showing);
  // The clean end: quessel_up 0, written at once.
  void Finish();

  const TMetricsText& State() const { return FState; }
  // Files written so far.
  int Writes() const { return FWrites; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Heard(const QByteArray& name, const TEventLog::Fields& fields);
  void SetPage(TMetricsText::TPage page);
  void Changed();
  void Write();
  void CheckActive();

  const QString FFolder;
  const QString FPortalHost;
  const int FActiveMs;
  TMetricsText FState;
  TMetricsText::TPage FShown = TMetricsText::TPage::Portal;
  bool FCountdown = false;
  int FListener = 0;
  QTimer FWriteTimer;
  QElapsedTimer FSinceWrite;
  QTimer FActiveTimer;
  QElapsedTimer FSinceInput;
  int FWrites = 0;
  bool FFailing = false;
  bool FFinished = false;
};
