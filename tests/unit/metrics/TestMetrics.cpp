// The metrics file as the node exporter reads it: the text (HELP and TYPE for each metric, the
// rows and their values, escaped labels, one page state at 1), what each event does to it, the
// coalescing of a burst of changes into one write, quessel_up 0 at the clean end, a file mode the
// node exporter's user can read, and the folders it cannot be kept in.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/TEventLog.h"
#include "kiosk/TMetrics.h"
#include "kiosk/TMetricsFile.h"
#include "kiosk/TMetricsText.h"

using TPage = TMetricsText::TPage;
// This registers the enum with Qt's meta-type system, through which QTest keeps the typed page
// column of pageStateOneHot_data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TPage)

namespace {

// The portal host given to each TMetrics below, and the host in the address that burstCoalesced
// shows as a portal page.
const QString kPortal = QStringLiteral("portal.example");

// The rows of the text that are not comments.
QStringList Rows(const QByteArray& text) {
  QStringList rows;
  // Skipping empty parts means the line feed at the end of the text gives no blank row, so the
  // lists can be compared whole. HELP and TYPE lines start with # and drop out.
  for (const QString& line : QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts))
    if (!line.startsWith(u'#')) rows << line;
  return rows;
}

// A file that cannot be opened reads as empty. The QTRY checks rely on that: they find no matching
// row yet and try again, instead of failing on the first look.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Two kinds of test share this class. The text tests fill a TMetricsText by hand and look only at
// what Text() returns. The file tests keep a TMetrics alive over a temporary folder, log through
// the static TEventLog::Event or call its methods, and read the file back. Events are not handed
// to the object, so it has to exist before the event is logged.
class TestMetrics : public QObject {
  Q_OBJECT

 private slots:
  void everyMetricHasHelpTypeAndRows_data();
  void everyMetricHasHelpTypeAndRows();
  void labelValuesEscaped_data();
  void labelValuesEscaped();
  void pageStateOneHot_data();
  void pageStateOneHot();
  void promtoolAccepts();
  void eventsMoveTheFile_data();
  void eventsMoveTheFile();
  void burstCoalesced();
  void cleanEndWritesDown();
  void unusableFolders_data();
  void unusableFolders();
};

// The expected values are those that everyMetricHasHelpTypeAndRows sets, so a change to one side
// needs the other. Rows are compared as an ordered list: the order of the states and kinds here is
// part of what is checked.
void TestMetrics::everyMetricHasHelpTypeAndRows_data() {
  QTest::addColumn<QString>("metric");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QStringList>("rows");
  QTest::newRow("up") << "quessel_up" << "gauge" << QStringList{"quessel_up 1"};
  QTest::newRow("info") << "quessel_info" << "gauge"
                        << QStringList{"quessel_info{version=\"1.2\",qt=\"6.4.2\",engine=\"6.4.2\",chromium=\"102.0\","
                                       "security_patches=\"112.0\",key_id=\"k1\",lockdown=\"yes\"} 1"};
  QTest::newRow("page state") << "quessel_page_state" << "gauge"
                              << QStringList{"quessel_page_state{state=\"portal\"} 0", "quessel_page_state{state=\"retrying\"} 1",
                                             "quessel_page_state{state=\"recovering\"} 0",
                                             "quessel_page_state{state=\"idle-countdown\"} 0",
                                             "quessel_page_state{state=\"own-page\"} 0"};
  QTest::newRow("candidate") << "quessel_candidate_active" << "gauge" << QStringList{"quessel_candidate_active 1"};
  QTest::newRow("outages") << "quessel_outages_total" << "counter" << QStringList{"quessel_outages_total 3"};
  // Seconds are written with three decimals, so 12.5 becomes 12.500. The two timestamps below
  // follow the same form.
  QTest::newRow("outage seconds") << "quessel_outage_seconds_total" << "counter" << QStringList{"quessel_outage_seconds_total 12.500"};
  QTest::newRow("renderer") << "quessel_renderer_crashes_total" << "counter" << QStringList{"quessel_renderer_crashes_total 2"};
  QTest::newRow("idle resets") << "quessel_idle_resets_total" << "counter" << QStringList{"quessel_idle_resets_total 4"};
  // The state holds only navigation and permission; the other four kinds must still have a row, at
  // 0, so that each series exists before its first refusal.
  QTest::newRow("refusals") << "quessel_lockdown_refusals_total" << "counter"
                            << QStringList{"quessel_lockdown_refusals_total{kind=\"navigation\"} 5",
                                           "quessel_lockdown_refusals_total{kind=\"frame-navigation\"} 0",
                                           "quessel_lockdown_refusals_total{kind=\"popup\"} 0",
                                           "quessel_lockdown_refusals_total{kind=\"permission\"} 1",
                                           "quessel_lockdown_refusals_total{kind=\"file-dialog\"} 0",
                                           "quessel_lockdown_refusals_total{kind=\"close\"} 0"};
  QTest::newRow("downloads") << "quessel_downloads_refused_total" << "counter" << QStringList{"quessel_downloads_refused_total 6"};
  QTest::newRow("portal answer") << "quessel_last_portal_answer_timestamp_seconds" << "gauge"
                                 << QStringList{"quessel_last_portal_answer_timestamp_seconds 1800000001.250"};
  QTest::newRow("start") << "quessel_start_timestamp_seconds" << "gauge" << QStringList{"quessel_start_timestamp_seconds 1800000000.000"};
  QTest::newRow("restarts") << "quessel_session_restarts_total" << "counter" << QStringList{"quessel_session_restarts_total 7"};
  QTest::newRow("start failures") << "quessel_session_start_failures_total" << "counter"
                                  << QStringList{"quessel_session_start_failures_total 8"};
}

// For one metric the test finds its HELP line, then expects the TYPE line and the rows directly
// below it. It then collects the metric's rows from the whole text, which catches one that is
// repeated or has strayed under another metric.
void TestMetrics::everyMetricHasHelpTypeAndRows() {
  QFETCH(QString, metric);
  QFETCH(QString, type);
  QFETCH(QStringList, rows);
  TMetricsText state;
  state.Version = QStringLiteral("1.2");
  state.Qt = state.Engine = QStringLiteral("6.4.2");
  state.Chromium = QStringLiteral("102.0");
  state.SecurityPatches = QStringLiteral("112.0");
  state.KeyId = QStringLiteral("k1");
  state.Lockdown = true;
  state.Page = TPage::Retrying;
  state.CandidateActive = true;
  state.Outages = 3;
  state.OutageSeconds = 12.5;
  state.RendererCrashes = 2;
  state.IdleResets = 4;
  state.LockdownRefusals = {{QStringLiteral("navigation"), 5}, {QStringLiteral("permission"), 1}};
  state.DownloadsRefused = 6;
  // A quarter of a second has an exact binary value, so the text can be compared to the digit:
  // 1800000001.250.
  state.LastPortalAnswer = 1800000001.25;
  state.Start = 1800000000;
  state.SessionRestarts = 7;
  state.SessionStartFailures = 8;
  const QStringList lines = QString::fromUtf8(state.Text()).split(u'\n');
  // The pattern asks for at least one visible character of help after the name. With no such line
  // the index is -1, and the next check prints the whole text.
  const qsizetype help = lines.indexOf(QRegularExpression(QStringLiteral("^# HELP %1 \\S.*").arg(metric)));
  QVERIFY2(help >= 0, qPrintable(state.Text()));
  // value() gives an empty string past the end of the list, so a HELP line that came last would
  // fail the comparison rather than stop the program.
  QCOMPARE(lines.value(help + 1), QStringLiteral("# TYPE %1 %2").arg(metric, type));
  // The metric's rows follow its TYPE line, and it has no others anywhere.
  QCOMPARE(lines.mid(help + 2, rows.size()), rows);
  const QStringList all = Rows(state.Text());
  // A row's name ends at a brace or a blank. Requiring one of them keeps out a longer metric name
  // that merely begins with this one.
  const QStringList own = all.filter(QRegularExpression(QStringLiteral("^%1[{ ]").arg(metric)));
  QCOMPARE(own, rows);
  // The Prometheus text format requires the last line to end with a line feed.
  QVERIFY(state.Text().endsWith('\n'));
}

// The strings here are C++ literals, so each backslash is written twice. In the line feed row, one
// real line feed must come out as two characters, a backslash and an n. The order of replacing
// matters: doubling backslashes after line feeds were replaced would turn that result into two
// backslashes and an n, which reads back as a backslash before a plain n.
void TestMetrics::labelValuesEscaped_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("label");
  QTest::newRow("plain") << "6.4.2" << "6.4.2";
  QTest::newRow("quote") << "a\"b" << "a\\\"b";
  QTest::newRow("backslash") << "a\\b" << "a\\\\b";
  QTest::newRow("line feed") << "a\nb" << "a\\nb";
  // Here the value already holds a backslash and an n as two characters. Only the backslash is
  // doubled, so a reader does not take the pair for a line feed.
  QTest::newRow("backslash before n") << "a\\nb" << "a\\\\nb";
  QTest::newRow("non-ASCII") << "é" << "é";
}

void TestMetrics::labelValuesEscaped() {
  QFETCH(QString, value);
  QFETCH(QString, label);
  TMetricsText state;
  state.Engine = value;
  const QStringList info = Rows(state.Text()).filter(QRegularExpression(QStringLiteral("^quessel_info\\{")));
  QCOMPARE(info.size(), 1);
  // The engine label has neighbours on both sides, so the commas and quotes pin down the whole
  // value. An unescaped line feed would cut the row in two: the first half would still count as
  // the one info row, but it would lack the closing quote sought here.
  QVERIFY2(info.first().contains(QStringLiteral(",engine=\"%1\",").arg(label)), qPrintable(info.first()));
}

void TestMetrics::pageStateOneHot_data() {
  QTest::addColumn<TPage>("page");
  QTest::addColumn<QString>("state");
  QTest::newRow("portal") << TPage::Portal << "portal";
  QTest::newRow("retrying") << TPage::Retrying << "retrying";
  QTest::newRow("recovering") << TPage::Recovering << "recovering";
  QTest::newRow("idle countdown") << TPage::IdleCountdown << "idle-countdown";
  QTest::newRow("own page") << TPage::OwnPage << "own-page";
}

void TestMetrics::pageStateOneHot() {
  QFETCH(TPage, page);
  QFETCH(QString, state);
  TMetricsText text;
  text.Page = page;
  const QStringList rows = Rows(text.Text()).filter(QRegularExpression(QStringLiteral("^quessel_page_state\\{")));
  // All five states must have a row. Together with the next check, which finds exactly one row
  // ending in 1 and names it, this shows that the page's state is the only one set.
  QCOMPARE(rows.size(), 5);
  QCOMPARE(rows.filter(QRegularExpression(QStringLiteral(" 1$"))), QStringList{QStringLiteral("quessel_page_state{state=\"%1\"} 1").arg(state)});
}

void TestMetrics::promtoolAccepts() {
  const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
  // The format is also checked by Prometheus's own tool where there is one; elsewhere the test is
  // skipped, not failed.
  if (promtool.isEmpty()) QSKIP("promtool is not installed (Debian package prometheus)");
  TMetricsText state;
  // This value holds all three characters that need escaping: a quote, a backslash and a line
  // feed.
  state.Engine = QStringLiteral("odd \"engine\"\\\n");
  state.LockdownRefusals[QStringLiteral("navigation")] = 1;
  QProcess check;
  check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
  QVERIFY(check.waitForStarted());
  check.write(state.Text());
  // promtool reads its standard input to the end. Without closing the channel it would keep
  // waiting for more, and the wait below would run into its 20 seconds.
  check.closeWriteChannel();
  QVERIFY(check.waitForFinished(20000));
  // The exit code means something only after a normal exit, so a crash is ruled out first. Both
  // output channels go into the failure message.
  QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
           qPrintable(check.readAllStandardOutput() + check.readAllStandardError()));
}

// Each row meets a new TMetrics whose counters start at 0, so an expected 1 is the effect of that
// single event.
void TestMetrics::eventsMoveTheFile_data() {
  QTest::addColumn<QByteArray>("event");
  QTest::addColumn<QStringList>("fields");  // NAME=value
  QTest::addColumn<QStringList>("rows");
  QTest::newRow("main renderer") << QByteArray("renderer-ended") << QStringList{"BROWSER=main", "HOW=killed"}
                                 << QStringList{"quessel_renderer_crashes_total 1", "quessel_page_state{state=\"recovering\"} 1"};
  // A pop-up's renderer counts like the main one, but the page state stays at portal, since it
  // describes the main browser alone. The pop-up outage row below keeps the same rule.
  QTest::newRow("pop-up renderer") << QByteArray("renderer-ended") << QStringList{"BROWSER=popup", "HOW=crashed"}
                                   << QStringList{"quessel_renderer_crashes_total 1", "quessel_page_state{state=\"portal\"} 1"};
  QTest::newRow("main outage") << QByteArray("page-unreachable") << QStringList{"BROWSER=main", "HOST=portal.example"}
                               << QStringList{"quessel_outages_total 1", "quessel_page_state{state=\"retrying\"} 1"};
  QTest::newRow("pop-up outage") << QByteArray("page-unreachable") << QStringList{"BROWSER=popup", "HOST=portal.example"}
                                 << QStringList{"quessel_outages_total 1", "quessel_page_state{state=\"retrying\"} 0"};
  // The end of an outage adds its seconds and nothing else. The outage itself is counted when
  // page-unreachable comes, so without that event the count stays 0.
  QTest::newRow("outage ends") << QByteArray("page-back") << QStringList{"BROWSER=main", "HOST=portal.example", "SECONDS=41.5"}
                               << QStringList{"quessel_outage_seconds_total 41.500", "quessel_outages_total 0"};
  QTest::newRow("idle reset") << QByteArray("idle-reset") << QStringList{"SECONDS=60"}
                              << QStringList{"quessel_idle_resets_total 1"};
  QTest::newRow("navigation refused") << QByteArray("lockdown-refused") << QStringList{"KIND=navigation", "HOST=x.example"}
                                      << QStringList{"quessel_lockdown_refusals_total{kind=\"navigation\"} 1",
                                                     "quessel_lockdown_refusals_total{kind=\"permission\"} 0"};
  QTest::newRow("close refused") << QByteArray("lockdown-refused") << QStringList{"KIND=close"}
                                 << QStringList{"quessel_lockdown_refusals_total{kind=\"close\"} 1"};
  // A refused download has its own counter and must not show up among the lock-down refusals as
  // well.
  QTest::newRow("download refused") << QByteArray("download-refused") << QStringList{"HOST=x.example", "STOPPED=no"}
                                    << QStringList{"quessel_downloads_refused_total 1",
                                                   "quessel_lockdown_refusals_total{kind=\"navigation\"} 0"};
  QTest::newRow("other event") << QByteArray("first-page") << QStringList{"HOST=portal.example"}
                               << QStringList{"quessel_outages_total 0", "quessel_renderer_crashes_total 0"};
}

void TestMetrics::eventsMoveTheFile() {
  QFETCH(QByteArray, event);
  QFETCH(QStringList, fields);
  QFETCH(QStringList, rows);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  TMetrics metrics(folder.path(), TMetricsText(), kPortal, 60);
  TEventLog::Fields list;
  // The text is split at the first equals sign only: section 0 is the name, and everything from
  // section 1 on is the value, so a value with its own equals sign stays whole.
  for (const QString& field : fields) list.emplace_back(field.section(u'=', 0, 0).toLatin1(), field.section(u'=', 1));
  TEventLog::Event(event, QStringLiteral("an event of the test"), list);
  const QString file = folder.filePath(QLatin1String(TMetricsFile::kFileName));
  // The start has just written the file, so the event's write is held back for the interval. The
  // test therefore polls for up to 3 seconds per row.
  for (const QString& row : rows)
    QTRY_VERIFY2_WITH_TIMEOUT(Rows(ReadFile(file)).contains(row), qPrintable(row + u'\n' + ReadFile(file)), 3000);
}

// The write counter is followed through four stages: the write at the start, a burst that has to
// wait, a quiet time that adds nothing, and a late change that need not wait.
void TestMetrics::burstCoalesced() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  TMetrics metrics(folder.path(), TMetricsText(), kPortal, 60);
  QCOMPARE(metrics.Writes(), 1);  // the start's
  // Pop-up events raise the crash counter without touching the page state, so the 50 changes can
  // be checked by one number.
  for (int i = 0; i < 50; ++i) TEventLog::Event("renderer-ended", QStringLiteral("a burst"), {{"BROWSER", QStringLiteral("popup")}});
  metrics.PageShown(QStringLiteral("http://portal.example/tulma/barex/Login.aspx"), 200);
  const QString file = folder.filePath(QLatin1String(TMetricsFile::kFileName));
  // Nothing written within the interval after the last write; then the burst in one write.
  QTest::qWait(TMetrics::kMinIntervalMs / 2);
  // Still 1 at half the interval: the 51 changes above are pending and none of them has caused a
  // write of its own.
  QCOMPARE(metrics.Writes(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(metrics.Writes(), 2, 3000);
  QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_renderer_crashes_total 50")));
  // The time of the answer is taken from the clock and cannot be known here, so the test only
  // requires that the value has left 0.
  QVERIFY(!Rows(ReadFile(file)).contains(QStringLiteral("quessel_last_portal_answer_timestamp_seconds 0.000")));
  // Three intervals without a change must bring no write. They also make the last write old enough
  // for the next change to go out without delay.
  QTest::qWait(3 * TMetrics::kMinIntervalMs);
  QCOMPARE(metrics.Writes(), 2);
  // One change long after the last write goes out at once.
  metrics.PageShown(QStringLiteral("source://refused/"), 0);
  // The limit is short because no waiting is due here; it only leaves the event loop time to run.
  QTRY_COMPARE_WITH_TIMEOUT(metrics.Writes(), 3, 100);
  QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_page_state{state=\"own-page\"} 1")));
  // The countdown shows over whatever page is under it, and gives it back.
  metrics.CountdownShown(true);
  // This change comes soon after the previous write, so it may be held back for the interval and
  // gets the longer limit.
  QTRY_VERIFY_WITH_TIMEOUT(Rows(ReadFile(file)).contains(QStringLiteral("quessel_page_state{state=\"idle-countdown\"} 1")), 3000);
  metrics.CountdownShown(false);
  QTRY_VERIFY_WITH_TIMEOUT(Rows(ReadFile(file)).contains(QStringLiteral("quessel_page_state{state=\"own-page\"} 1")), 3000);
}

// The order counts: a change is still pending when Finish() is called, a second one is logged
// afterwards, and the folder is inspected only once the object is gone.
void TestMetrics::cleanEndWritesDown() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString file = folder.filePath(QLatin1String(TMetricsFile::kFileName));
  {
    TMetricsText start;
    // Starting from 2 restarts shows that values given at the start survive into the final file.
    start.SessionRestarts = 2;
    TMetrics metrics(folder.path(), start, kPortal, 60);
    // There is no waiting here, so the constructor has to have written the file before it returns.
    QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_up 1")));
    TEventLog::Event("idle-reset", QStringLiteral("a change just before the end"));
    metrics.Finish();
    // At once, not after the interval, and nothing after it.
    QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_up 0")));
    // The final write carries the pending change too; otherwise the last reset before the end
    // would be lost.
    QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_idle_resets_total 1")));
    TEventLog::Event("idle-reset", QStringLiteral("a change after the end"));
    // Two intervals are enough for a write still on a timer to come out. The count staying at 1
    // shows that the second event did not reach the file.
    QTest::qWait(2 * TMetrics::kMinIntervalMs);
    QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_idle_resets_total 1")));
    QVERIFY(Rows(ReadFile(file)).contains(QStringLiteral("quessel_session_restarts_total 2")));
  }
  // Readable by the node exporter's user; no temporary file left beside it.
  QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup), QFile::ReadOther);
  // Hidden files are listed as well, because a temporary file whose name starts with a dot would
  // otherwise go unnoticed.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(TMetricsFile::kFileName)});
}

void TestMetrics::unusableFolders_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("problem");
  QTest::newRow("missing") << "missing" << "no such folder";
  QTest::newRow("a file") << "file" << "not a folder";
  QTest::newRow("read-only") << "read-only" << "Permission denied";
  QTest::newRow("writable") << "writable" << "";
}

// The same folder is put to Problem() and then to Write(), and the two have to agree: a write
// succeeds exactly where no problem was named.
void TestMetrics::unusableFolders() {
  QFETCH(QString, what);
  QFETCH(QString, problem);
  QTemporaryDir base;
  QVERIFY(base.isValid());
  // Only the path is made up here. In the missing case nothing is ever created at it.
  QString folder = base.filePath(QStringLiteral("metrics"));
  if (what == u"file") {
    QFile file(folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
  } else if (what != u"missing") {
    QVERIFY(QDir().mkdir(folder));
  }
  if (what == u"read-only") {
    if (::geteuid() == 0) QSKIP("root writes in any folder");
    // The owner keeps reading and entering but loses writing, so the folder is found and only
    // creating a file in it fails.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  }
  QVERIFY2(TMetricsFile::Problem(folder).contains(problem), qPrintable(TMetricsFile::Problem(folder)));
  // Every string contains the empty one, so the check above says nothing for the writable row.
  // This line makes sure that a problem is named if and only if one is expected.
  QCOMPARE(TMetricsFile::Problem(folder).isEmpty(), problem.isEmpty());
  QCOMPARE(TMetricsFile::Write(folder, "quessel_up 1\n"), problem.isEmpty());
  // The owner gets the write permission back before the temporary folder is removed. For the
  // missing folder the call fails, and its result is ignored.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// This main makes a QCoreApplication, which needs no display but still gives qWait and the QTRY
// macros an event loop to run.
QTEST_GUILESS_MAIN(TestMetrics)
#include "TestMetrics.moc"
