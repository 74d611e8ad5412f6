// The real quessel with --quessel-metrics-folder, read as a hall's Prometheus reads it: Debian's
// prometheus-node-exporter with only its textfile collector, on Quessel's folder, and a real
// prometheus scraping it every second, both listening on 127.0.0.1 only and started and ended
// here. Through Prometheus's query API: Quessel up, on the portal's page, the candidate active
// after a mouse move; the portal gone (the retry page, an outage) and back (the portal's page,
// the outage's seconds, the portal's last answer); a renderer killed (counted); the idle
// countdown, then the idle reset; SIGTERM, and quessel_up 0. A folder Quessel cannot keep the
// file in ends the start, and the settings check, with one line and exit code 1.
#include <signal.h>

#include <cmath>

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kOtherPath = QStringLiteral("/tulma/barex/Results.aspx");
const QByteArray kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Portal</title></head>
<body><p>Portal page</p></body></html>)";
constexpr int kStartMs = 45000;
constexpr int kSettleMs = 10000;
// Scrapes every second; a state shows in a query within a few.
constexpr int kSeenMs = 20000;
constexpr int kIdleSeconds = 40;

// A port nobody listens on now, on loopback.
quint16 FreePort() {
  QTcpServer server;
  return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}

bool Xdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// A process of the hall's monitoring, ended with the test.
struct Daemon {
  QProcess Process;
  ~Daemon() {
    if (Process.state() == QProcess::NotRunning) return;
    Process.terminate();
    if (!Process.waitForFinished(10000)) Process.kill();
    Process.waitForFinished(5000);
  }
};

}  // namespace

class TestMetricsRun : public PortalRunTest {
  Q_OBJECT

 private:
  CdpClient FPage;
  QNetworkAccessManager FNetwork;
  quint16 FPrometheusPort = 0;

  QString diagnosis(const QString& folder = {}) const {
    QString text;
    if (!folder.isEmpty()) {
      QFile file(folder + QStringLiteral("/quessel.prom"));
      if (file.open(QIODevice::ReadOnly)) text += QStringLiteral("\n--- quessel.prom ---\n") + QString::fromUtf8(file.readAll());
    }
    return FRun ? text + QStringLiteral("\n--- quessel output ---\n") + FRun->output() : text;
  }

  // The value of a query's first series; NaN when it has none (or Prometheus does not answer).
  double query(const QString& expression) {
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(FPrometheusPort));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), expression);
    url.setQuery(parameters);
    QNetworkReply* reply = FNetwork.get(QNetworkRequest(url));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    const QJsonArray result = answer[u"data"][u"result"].toArray();
    if (result.isEmpty()) return std::nan("");
    return result.first()[u"value"].toArray().at(1).toString().toDouble();
  }

  // Waits until Prometheus has `expression` at `value`; false, and the last value in a warning,
  // when it does not come.
  bool seen(const QString& expression, double value, int timeoutMs = kSeenMs) {
    double now = std::nan("");
    const bool reached = QTest::qWaitFor(
        [&] {
          now = query(expression);
          return now == value;
        },
        timeoutMs);
    if (!reached) qWarning("%s is %g, not %g", qPrintable(expression), now, value);
    return reached;
  }

  bool attachTo(const QString& path) {
    return FPage.attachToPage([&](const QString& url) { return QUrl(url).path() == path; }, kSettleMs) &&
           FPage.waitFor(QStringLiteral("document.readyState"), QStringLiteral("complete"), kSettleMs);
  }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPortal.route(kLoginPath, FixtureRoute::html(kPage));
    FPortal.route(kOtherPath, FixtureRoute::html(kPage));
    FNetwork.setProxy(QNetworkProxy::NoProxy);
  }

  void unwritableFolder_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("problem");
    for (const bool check : {false, true}) {
      const char* how = check ? "settings check, " : "start, ";
      QTest::newRow(QByteArray(how).append("missing").constData()) << "missing" << check << "no such folder";
      QTest::newRow(QByteArray(how).append("a file").constData()) << "file" << check << "not a folder";
    }
  }
  void unwritableFolder() {
    QFETCH(QString, what);
    QFETCH(bool, check);
    QFETCH(QString, problem);
    E2e::RunFolder base(QStringLiteral("metrics-folder"));
    const QString folder = base.filePath(QStringLiteral("metrics"));
    if (what == u"file") {
      QFile file(folder);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FRun = std::make_unique<QuesselRun>(QStringLiteral("metrics-unwritable"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-metrics-folder=") + folder});
    if (check) FRun->addArguments({QStringLiteral("--quessel-check-settings")});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForExit(20000), qPrintable(diagnosis()));
    QCOMPARE(FRun->exitCode(), 1);
    const QString expected =
        QStringLiteral("Quessel: --quessel-metrics-folder=%1: cannot keep quessel.prom there (%2)\n").arg(folder, problem);
    QCOMPARE(FRun->output(), expected);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/quessel.prom")));
    FRun.reset();
  }

  void prometheusSeesTheKiosk() {
    E2e::RunFolder work(QStringLiteral("metrics-hall"));
    const QString folder = work.filePath(QStringLiteral("metrics"));
    QVERIFY(QDir().mkpath(folder));
    // The node exporter's user reads what Quessel writes: group and others too.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const quint16 exporterPort = FreePort();
    FPrometheusPort = FreePort();
    QVERIFY(exporterPort && FPrometheusPort && exporterPort != FPrometheusPort);

    Daemon exporter;
    exporter.Process.setProcessChannelMode(QProcess::MergedChannels);
    exporter.Process.start(QStringLiteral("prometheus-node-exporter"),
                           {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(exporterPort),
                            QStringLiteral("--collector.disable-defaults"), QStringLiteral("--collector.textfile"),
                            QStringLiteral("--collector.textfile.directory=") + folder});
    QVERIFY2(exporter.Process.waitForStarted(), qPrintable(exporter.Process.errorString()));

    QFile config(work.filePath(QStringLiteral("prometheus.yml")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                "scrape_configs:\n  - job_name: kiosk\n    scrape_interval: 1s\n"
                                "    static_configs:\n      - targets: ['127.0.0.1:%1']\n")
                     .arg(exporterPort)
                     .toUtf8());
    config.close();
    Daemon prometheus;
    prometheus.Process.setProcessChannelMode(QProcess::MergedChannels);
    prometheus.Process.start(QStringLiteral("prometheus"),
                             {QStringLiteral("--config.file=") + config.fileName(),
                              QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(FPrometheusPort),
                              QStringLiteral("--storage.tsdb.path=") + work.filePath(QStringLiteral("tsdb"))});
    QVERIFY2(prometheus.Process.waitForStarted(), qPrintable(prometheus.Process.errorString()));
    const auto daemons = [&] {
      return QStringLiteral("\n--- node exporter ---\n") + QString::fromUtf8(exporter.Process.readAll().right(3000)) +
             QStringLiteral("\n--- prometheus ---\n") + QString::fromUtf8(prometheus.Process.readAll().right(3000));
    };
    // The node exporter's own series: the scrape works before Quessel writes anything.
    QVERIFY2(seen(QStringLiteral("up{job=\"kiosk\"}"), 1, 60000), qPrintable(daemons()));

    FRun = std::make_unique<QuesselRun>(QStringLiteral("metrics-hall"));
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments({QStringLiteral("--quessel-metrics-folder=") + folder,
                        QStringLiteral("--quessel-idle-reset=%1").arg(kIdleSeconds)});
    const double started = double(QDateTime::currentSecsSinceEpoch());
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForDevTools(kStartMs), qPrintable(FRun->errorString() + diagnosis(folder)));
    QVERIFY2(attachTo(kLoginPath), qPrintable(FPage.errorString() + diagnosis(folder)));
    const auto stateIs = [&](const char* state) {
      return seen(QStringLiteral("quessel_page_state{state=\"%1\"}").arg(QLatin1String(state)), 1);
    };
    // Input keeps the idle reset away until its turn comes.
    int moves = 0;
    const auto moveMouse = [&] { return Xdotool({QStringLiteral("mousemove"), QString::number(100 + 50 * (++moves % 2)), QStringLiteral("100")}); };

    QVERIFY2(seen(QStringLiteral("quessel_up"), 1), qPrintable(diagnosis(folder) + daemons()));
    QVERIFY2(stateIs("portal"), qPrintable(diagnosis(folder)));
    QVERIFY(seen(QStringLiteral("count(quessel_page_state == 1)"), 1));
    QVERIFY(seen(QStringLiteral("quessel_info{lockdown=\"no\",key_id=\"\",engine!=\"\",engine!=\"unknown\"}"), 1));
    const double start = query(QStringLiteral("quessel_start_timestamp_seconds"));
    QVERIFY2(std::abs(start - started) < 30, qPrintable(QString::number(start, 'f')));
    QVERIFY(seen(QStringLiteral("quessel_last_portal_answer_timestamp_seconds >= bool %1").arg(started - 1, 0, 'f', 0), 1));
    QVERIFY(moveMouse());
    QVERIFY2(seen(QStringLiteral("quessel_candidate_active"), 1), qPrintable(diagnosis(folder)));
    QVERIFY(seen(QStringLiteral("quessel_outages_total"), 0));

    // The portal goes: the next page is the retry page.
    const quint16 portalPort = FPortal.port();
    FPortal.close();
    QVERIFY(FPage.evaluate(QStringLiteral("location.href = '%1'").arg(kOtherPath)));
    QVERIFY2(stateIs("retrying"), qPrintable(diagnosis(folder)));
    QVERIFY2(seen(QStringLiteral("quessel_outages_total"), 1), qPrintable(diagnosis(folder)));
    QVERIFY(moveMouse());
    const double answeredBefore = query(QStringLiteral("quessel_last_portal_answer_timestamp_seconds"));
    QTest::qWait(3000);
    // It comes back: the next try brings the portal's page.
    QVERIFY2(FPortal.listen(portalPort), qPrintable(FPortal.errorString()));
    QVERIFY2(stateIs("portal"), qPrintable(diagnosis(folder)));
    QVERIFY2(seen(QStringLiteral("quessel_outage_seconds_total > bool 2"), 1), qPrintable(diagnosis(folder)));
    QVERIFY(seen(QStringLiteral("quessel_last_portal_answer_timestamp_seconds > bool %1").arg(answeredBefore, 0, 'f', 3), 1));
    QVERIFY(moveMouse());

    // A renderer dies: counted, and the page comes back.
    QVERIFY(seen(QStringLiteral("quessel_renderer_crashes_total"), 0));
    const QList<ProcessInfo> renderers = FRun->renderers();
    QVERIFY2(!renderers.isEmpty(), qPrintable(diagnosis(folder)));
    for (const ProcessInfo& renderer : renderers) ::kill(pid_t(renderer.pid), SIGKILL);
    QVERIFY2(seen(QStringLiteral("quessel_renderer_crashes_total >= bool 1"), 1), qPrintable(diagnosis(folder)));
    QVERIFY2(stateIs("portal"), qPrintable(diagnosis(folder)));
    QVERIFY(seen(QStringLiteral("quessel_outages_total"), 1));

    // No more input: the countdown, then the idle reset and a candidate no longer active.
    QVERIFY(seen(QStringLiteral("quessel_idle_resets_total"), 0));
    QVERIFY2(seen(QStringLiteral("quessel_page_state{state=\"idle-countdown\"}"), 1, kIdleSeconds * 1000),
             qPrintable(diagnosis(folder)));
    QVERIFY(seen(QStringLiteral("count(quessel_page_state == 1)"), 1));
    QVERIFY2(seen(QStringLiteral("quessel_idle_resets_total"), 1, kIdleSeconds * 1000), qPrintable(diagnosis(folder)));
    QVERIFY2(stateIs("portal"), qPrintable(diagnosis(folder)));
    QVERIFY(seen(QStringLiteral("quessel_candidate_active"), 0));

    // A clean end: quessel_up 0 stays for the hall to see.
    QVERIFY(::kill(pid_t(FRun->pid()), SIGTERM) == 0);
    QVERIFY2(FRun->waitForExit(30000), qPrintable(diagnosis(folder)));
    QCOMPARE(FRun->exitCode(), 0);
    QVERIFY2(seen(QStringLiteral("quessel_up"), 0), qPrintable(diagnosis(folder)));
    QVERIFY(FRun->output().contains(u"Quessel: the window has closed; Quessel ends\n"));
    // Nothing but the one file in the folder the collector reads.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quessel.prom")});
    FRun.reset();
  }
};

QTEST_MAIN(TestMetricsRun)
#include "TestMetricsRun.moc"
