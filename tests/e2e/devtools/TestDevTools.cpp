// The DevTools protocol of a real quessel run: it answers on 127.0.0.1 at the build's port and
// on no other address, and a standard client (puppeteer-core) attaches to it and runs script in
// the portal page. The engine's cache lands below the run's working folder.
//
// "Other addresses" are probed on the loopback range only (127.0.0.2, ::1): a server bound to
// every interface answers there too, and no traffic leaves the machine. The listening sockets
// are also read from /proc/net, which covers every address at once.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "CdpClient.h"
#include "E2eEnvironment.h"
#include "FixtureServer.h"
#include "ListeningSockets.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");

}  // namespace

class TestDevTools : public PortalRunTest {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(prepareStage(&error), qPrintable(error));
    FPortal.route(kLoginPath, FixtureRoute::html("<!DOCTYPE html><title>Login</title><form><input name=user></form>"));

    QVERIFY2(startRun(QStringLiteral("devtools")), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForDevTools(45000), qPrintable(FRun->errorString() + "\n" + FRun->output()));
    // Ready once the portal page is among the protocol's targets.
    CdpClient page;
    QVERIFY2(page.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, 45000),
             qPrintable(page.errorString() + "\n" + FRun->output()));
    QVERIFY(page.waitFor(QStringLiteral("document.readyState"), QStringLiteral("complete"), 10000));
  }

  void answersOnLoopbackOnly_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("answers");
    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("127.0.0.2, another loopback address") << "127.0.0.2" << false;
    QTest::newRow("::1, IPv6 loopback") << "::1" << false;
  }
  void answersOnLoopbackOnly() {
    QFETCH(QString, address);
    QFETCH(bool, answers);
    const CdpClient::HttpAnswer answer = CdpClient::get(address, CdpClient::kPort, QStringLiteral("/json/version"));
    QCOMPARE(answer.connected, answers);
    if (!answers) return;
    QCOMPARE(answer.status, 200);
    const QJsonObject version = QJsonDocument::fromJson(answer.body).object();
    QVERIFY2(!version.value(u"Browser").toString().isEmpty(), answer.body.constData());
    QVERIFY2(version.value(u"User-Agent").toString().contains(u"Chrome/"), answer.body.constData());
    QVERIFY(!version.value(u"Protocol-Version").toString().isEmpty());
    QVERIFY(version.value(u"webSocketDebuggerUrl").toString().startsWith(QStringLiteral("ws://127.0.0.1:%1/devtools/browser/").arg(CdpClient::kPort)));
  }

  // One socket, bound to 127.0.0.1, held by the browser process.
  void listensOnTheLoopbackSocketOnly() {
    QCOMPARE(ListeningSockets::addresses(CdpClient::kPort), QStringList{QStringLiteral("0100007F")});
    QCOMPARE(ListeningSockets::owners(CdpClient::kPort), QList<qint64>{FRun->pid()});
  }

  void standardClientEvaluatesInPortalPage() {
    const QString clientDir = QStringLiteral(QUESSEL_DEVTOOLS_CLIENT_DIR);
    QVERIFY2(QFile::exists(clientDir + "/node_modules/puppeteer-core/package.json"),
             qPrintable("puppeteer-core is not installed: run `npm ci` in " + clientDir +
                        " (scripts/test.sh does)"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node is not on the PATH");

    QProcess client;
    client.start(node, {clientDir + "/attach.js", QStringLiteral("http://127.0.0.1:%1").arg(CdpClient::kPort), kLoginPath});
    QVERIFY(client.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 60000));
    const QByteArray errors = client.readAllStandardError();
    QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0, errors.constData());

    const QByteArray output = client.readAllStandardOutput().trimmed();
    const QJsonObject seen = QJsonDocument::fromJson(output.split('\n').last()).object();
    QVERIFY2(!seen.isEmpty(), output.constData());
    qInfo("client: %s", output.constData());
    QCOMPARE(seen.value(u"pathname").toString(), kLoginPath);
    // The client's own page list has the portal page (not only its raw target list): pages of
    // a named browser context are not skipped.
    QCOMPARE(seen.value(u"via").toString(), QStringLiteral("pages"));
    QCOMPARE(seen.value(u"host").toString(), E2e::portalHost());
    QCOMPARE(seen.value(u"readyState").toString(), QStringLiteral("complete"));
    QCOMPARE(seen.value(u"sum").toInt(), 6);
  }

  void cacheFolderIsBelowTheWorkingFolder() {
    const QDir cache(FRun->folder() + "/cache");
    QVERIFY2(cache.exists(), qPrintable(QDir(FRun->folder()).entryList().join(u' ')));
    QVERIFY(!cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  }

  void cleanupTestCase() { FRun.reset(); }
};

QTEST_GUILESS_MAIN(TestDevTools)
#include "TestDevTools.moc"
