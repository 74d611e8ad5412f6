/*
 * Folds three sources into one FState: event log lines heard through a listener, page and
 * countdown calls from outside, and input seen by an event filter on the application. A change
 * that matters calls Changed, which arms one single-shot timer, and Write puts the whole state out
 * when it fires; the constructor and Finish call Write directly.
 */
#include "TMetrics.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>

#include "TIdleReset.h"
#include "TMetricsFile.h"
#include "TRetryPage.h"

namespace {

// The first field of that name wins; a missing one reads as an empty string, so a page-back
// without SECONDS adds 0.
QString FieldOf(const TEventLog::Fields& fields, const char* name) {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return {};
}

double Now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

TMetrics::TMetrics(const QString& folder, const TMetricsText& start, const QString& portalHost, int activeSeconds,
                   QObject* parent)
    : QObject(parent),
      FFolder(folder),
      FPortalHost(portalHost),
      FActiveMs(1000 * (activeSeconds > 0 ? activeSeconds : kDefaultActiveSeconds)),
      FState(start) {
  FShown = FState.Page;
  FWriteTimer.setSingleShot(true);
  connect(&FWriteTimer, &QTimer::timeout, this, &TMetrics::Write);
  FActiveTimer.setSingleShot(true);
  connect(&FActiveTimer, &QTimer::timeout, this, &TMetrics::CheckActive);
  FListener = TEventLog::Listen([this](const QByteArray& name, const QString&, const TEventLog::Fields& fields) {
    Heard(name, fields);
  });
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // The first file at once: a scrape right after the start finds Quessel up.
  Write();
}

// The listener and the filter both point at this object, so both go before it does. Nothing is
// written here: a clean end needs Finish first.
TMetrics::~TMetrics() {
  TEventLog::Unlisten(FListener);
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TMetrics::Heard(const QByteArray& name, const TEventLog::Fields& fields) {
  const bool main = FieldOf(fields, "BROWSER") == u"main";
  if (name == "renderer-ended") {
    ++FState.RendererCrashes;
    if (main) SetPage(TMetricsText::TPage::Recovering);
  } else if (name == "page-unreachable") {
    ++FState.Outages;
    if (main) SetPage(TMetricsText::TPage::Retrying);
  } else if (name == "page-back") {
    FState.OutageSeconds += std::max(0.0, FieldOf(fields, "SECONDS").toDouble());
    if (FieldOf(fields, "HOST") == FPortalHost) FState.LastPortalAnswer = Now();
  } else if (name == "form-host-back") {
    if (FieldOf(fields, "HOST") == FPortalHost) FState.LastPortalAnswer = Now();
  } else if (name == "idle-reset") {
    ++FState.IdleResets;
    FState.CandidateActive = false;
  } else if (name == "lockdown-refused") {
    ++FState.LockdownRefusals[FieldOf(fields, "KIND")];
  } else if (name == "download-refused") {
    ++FState.DownloadsRefused;
  } else {
    // Other events, Write's own metrics-unwritten and metrics-written among them, skip Changed, so
    // a write's log line cannot plan another write.
    return;
  }
  Changed();
}

void TMetrics::PageShown(const QString& url, int httpStatus) {
  const QUrl address(url);
  if (url == QLatin1String(TRetryPage::kUrl)) {
    SetPage(TMetricsText::TPage::Retrying);
  } else if (address.scheme() == u"http" || address.scheme() == u"https") {
    // No answer (an error page of the engine's): the retry page or the next answer tells.
    if (httpStatus == 0) return;
    if (address.host() == FPortalHost) FState.LastPortalAnswer = Now();
    SetPage(TMetricsText::TPage::Portal);
  } else {
    SetPage(TMetricsText::TPage::OwnPage);
  }
  Changed();
}

void TMetrics::CountdownShown(bool showing) {
  if (showing == FCountdown) return;
  FCountdown = showing;
  SetPage(FShown);
  Changed();
}

// FShown keeps the page under the countdown: if it turns to Retrying meanwhile, the state stays
// IdleCountdown, and CountdownShown(false) then brings out Retrying.
void TMetrics::SetPage(TMetricsText::TPage page) {
  FShown = page;
  FState.Page = FCountdown ? TMetricsText::TPage::IdleCountdown : page;
}

bool TMetrics::eventFilter(QObject* watched, QEvent* event) {
  if (TIdleReset::IsInput(event)) {
    FSinceInput.start();
    if (!FState.CandidateActive) {
      FState.CandidateActive = true;
      FActiveTimer.start(FActiveMs);
      Changed();
    }
  }
  return QObject::eventFilter(watched, event);
}

// With 300 s and input at 0 s and 200 s, the timer fires at 300 s, finds 100 s idle and starts
// again for 200 s, so activity ends at 500 s.
void TMetrics::CheckActive() {
  // Input only moves the clock; the timer looks again when it fires.
  const qint64 idle = FSinceInput.isValid() ? FSinceInput.elapsed() : FActiveMs;
  if (idle < FActiveMs) {
    FActiveTimer.start(int(FActiveMs - idle));
    return;
  }
  if (!FState.CandidateActive) return;
  FState.CandidateActive = false;
  Changed();
}

// A write already planned takes this change along, as it reads FState when it fires. 100 ms after
// the last write the wait is 150 ms; after 400 ms it is 0, which still goes through the timer, so
// changes made in one go share a write.
void TMetrics::Changed() {
  if (FFinished || FWriteTimer.isActive()) return;
  const qint64 since = FSinceWrite.isValid() ? FSinceWrite.elapsed() : kMinIntervalMs;
  FWriteTimer.start(int(std::max<qint64>(0, kMinIntervalMs - since)));
}

void TMetrics::Write() {
  FSinceWrite.start();
  ++FWrites;
  QString error;
  const bool written = TMetricsFile::Write(FFolder, FState.Text(), &error);
  // Once when it starts failing and once when it works again, not at every change.
  if (!written && !FFailing)
    TEventLog::Event("metrics-unwritten",
                     QStringLiteral("cannot write the metrics file in %1: %2").arg(FFolder, error));
  else if (written && FFailing)
    TEventLog::Event("metrics-written", QStringLiteral("the metrics file in %1 is written again").arg(FFolder));
  FFailing = !written;
}

// The planned write is stopped first, and FFinished then keeps Changed from planning more, so
// later events cannot replace this last file.
void TMetrics::Finish() {
  if (FFinished) return;
  FWriteTimer.stop();
  FState.Up = false;
  FState.CandidateActive = false;
  Write();
  FFinished = true;
}
