/*
 * Builds the whole metrics text from the fields in one pass, keeping nothing between calls. Text
 * makes the rows of each metric, with Value or Number for the figure and EscapeLabel for label
 * values, and Add puts the HELP and TYPE lines before them and the metric's name in front of each
 * row. A row therefore has to begin with its labels or with a space.
 */
#include "TMetricsText.h"

#include <QStringList>

namespace {

QString Number(double value) { return QString::number(value, 'f', 3); }

// One metric: its help, type and rows ("name{labels} value" lines, without the name).
void Add(QString& text, const char* name, const char* type, const char* help, const QStringList& rows) {
  // One arg call with all three texts fills the places in a single pass, so a percent sign in a
  // help text is not taken for a place.
  text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n").arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
  for (const QString& row : rows) text += QLatin1String(name) + row + u'\n';
}

// The leading space parts the figure from the name or labels: 3 gives " 3", and Add makes
// "quessel_outages_total 3" of it. Arguments must be quint64 or bool exactly, since a plain int
// would fit both overloads equally and not compile.
QString Value(quint64 value) { return u' ' + QString::number(value); }
QString Value(bool value) { return value ? QStringLiteral(" 1") : QStringLiteral(" 0"); }

}  // namespace

QString TMetricsText::PageName(TPage page) {
  switch (page) {
    case TPage::Portal: return QStringLiteral("portal");
    case TPage::Retrying: return QStringLiteral("retrying");
    case TPage::Recovering: return QStringLiteral("recovering");
    case TPage::IdleCountdown: return QStringLiteral("idle-countdown");
    case TPage::OwnPage: break;
  }
  // OwnPage comes here by its break. Without a default in the switch, a compiler can warn when a
  // new page has no case.
  return QStringLiteral("own-page");
}

const QStringList& TMetricsText::RefusalKinds() {
  static const QStringList kinds = {QStringLiteral("navigation"), QStringLiteral("frame-navigation"),
                                    QStringLiteral("popup"),      QStringLiteral("permission"),
                                    QStringLiteral("file-dialog"), QStringLiteral("close")};
  return kinds;
}

// Going through the characters once keeps added backslashes from being escaped again: a"b becomes
// a\"b, and a single backslash becomes two.
QString TMetricsText::EscapeLabel(const QString& value) {
  QString escaped;
  escaped.reserve(value.size());
  for (const QChar c : value) {
    if (c == u'\\')
      escaped += QStringLiteral("\\\\");
    else if (c == u'"')
      escaped += QStringLiteral("\\\"");
    else if (c == u'\n')
      escaped += QStringLiteral("\\n");
    else
      escaped += c;
  }
  return escaped;
}

QByteArray TMetricsText::Text() const {
  QString text;
  Add(text, "quessel_up", "gauge", "1 while Quessel runs, 0 once it has ended or while it does not run.", {Value(Up)});
  const auto label = [](const char* name, const QString& value) {
    return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), EscapeLabel(value));
  };
  // The facts are all in the labels and the value stays 1, the usual form for text that a metric
  // has to carry.
  const QStringList info = {label("version", Version),
                            label("qt", Qt),
                            label("engine", Engine),
                            label("chromium", Chromium),
                            label("security_patches", SecurityPatches),
                            label("key_id", KeyId),
                            label("lockdown", Lockdown ? QStringLiteral("yes") : QStringLiteral("no"))};
  Add(text, "quessel_info", "gauge", "What this kiosk runs: Quessel, Qt, the engine, its Chromium and security patches, the proof key's id, the lock-down.",
      {u'{' + info.join(u',') + QStringLiteral("} 1")});
  QStringList pages;
  // One row for each page, so with Page at Retrying that row is 1 and the other four are 0. A page
  // added to TPage needs a place in this list too, or no row would be 1 while it shows.
  for (const TPage page : {TPage::Portal, TPage::Retrying, TPage::Recovering, TPage::IdleCountdown, TPage::OwnPage})
    pages << u'{' + label("state", PageName(page)) + u'}' + Value(page == Page);
  Add(text, "quessel_page_state", "gauge",
      "What the window shows: the portal's page, the retry page, a page whose renderer is coming back, the idle countdown, or Quessel's own page.",
      pages);
  Add(text, "quessel_candidate_active", "gauge", "1 when the candidate gave input within the idle time.", {Value(CandidateActive)});
  Add(text, "quessel_outages_total", "counter", "Pages that could not be reached and were tried again until they could.", {Value(Outages)});
  Add(text, "quessel_outage_seconds_total", "counter", "Seconds of the outages that have ended.", {u' ' + Number(OutageSeconds)});
  Add(text, "quessel_renderer_crashes_total", "counter", "Render processes of the window and its pop-ups that ended.", {Value(RendererCrashes)});
  Add(text, "quessel_idle_resets_total", "counter", "Candidates' sessions ended for want of input.", {Value(IdleResets)});
  QStringList refusals;
  for (const QString& kind : RefusalKinds()) {
    // Looked up with find, as operator[] would insert the missing kind and cannot be used in a
    // const method.
    const auto count = LockdownRefusals.find(kind);
    refusals << u'{' + label("kind", kind) + u'}' + Value(count == LockdownRefusals.end() ? quint64(0) : count->second);
  }
  // Kinds counted but not in the fixed list follow with rows of their own. The known ones are
  // passed over here because a second row with the same labels would make the metric's text
  // invalid.
  for (const auto& [kind, count] : LockdownRefusals)
    if (!RefusalKinds().contains(kind)) refusals << u'{' + label("kind", kind) + u'}' + Value(count);
  Add(text, "quessel_lockdown_refusals_total", "counter", "What the lock-down refused, by kind.", refusals);
  Add(text, "quessel_downloads_refused_total", "counter", "Downloads refused or stopped for the downloads folder's limit.", {Value(DownloadsRefused)});
  Add(text, "quessel_last_portal_answer_timestamp_seconds", "gauge", "When the portal's host last answered (0: not yet).",
      {u' ' + Number(LastPortalAnswer)});
  Add(text, "quessel_start_timestamp_seconds", "gauge", "When this Quessel started.", {u' ' + Number(Start)});
  Add(text, "quessel_session_restarts_total", "counter", "Times the kiosk session started Quessel again after it ended.", {Value(SessionRestarts)});
  Add(text, "quessel_session_start_failures_total", "counter", "Starts of Quessel that failed (exit code 1) in this kiosk session.",
      {Value(SessionStartFailures)});
  return text.toUtf8();
}
