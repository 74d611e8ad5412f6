// What the metrics file says about this kiosk at one moment, and that file's text in Prometheus's
// text exposition format (HELP and TYPE lines, label values escaped). No candidate data and no
// address: host names at most, and only the engine's and the program's own words in labels.
// Relies on Qt Core only.
#pragma once

#include <map>

#include <QByteArray>
#include <QString>

class TMetricsText {
 public:
  // What the window shows; one of them is 1 in quessel_page_state, the others 0.
  enum class TPage { Portal, Retrying, Recovering, IdleCountdown, OwnPage };
  // The state label of each, in the file's order.
  static QString PageName(TPage page);

  // Kinds of lock-down refusals, each with its own row (0 until one comes): a rate over them
  // needs the row before the first refusal.
  static const QStringList& RefusalKinds();

  // A label value as the format wants it: backslash, double quote and line feed escaped.
  static QString EscapeLabel(const QString& value);

  bool Up = true;
  QString Version;
  QString Qt;
  QString Engine;
  QString Chromium;
  QString SecurityPatches;
  QString KeyId;
  bool Lockdown = false;
  TPage Page = TPage::Portal;
  bool CandidateActive = false;
  quint64 Outages = 0;
  double OutageSeconds = 0;
  quint64 RendererCrashes = 0;
  quint64 IdleResets = 0;
  std::map<QString, quint64> LockdownRefusals;
  quint64 DownloadsRefused = 0;
  // Seconds since the epoch; 0: the portal has not answered yet.
  double LastPortalAnswer = 0;
  double Start = 0;
  // From the kiosk session, which counts them across Quessel's runs.
  quint64 SessionRestarts = 0;
  quint64 SessionStartFailures = 0;

  QByteArray Text() const;
};
