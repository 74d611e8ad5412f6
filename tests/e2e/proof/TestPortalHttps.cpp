// The portal on https, on the real program with real TLS: the portal's host answers on 443 with
// a certificate made for the test, and a plain listener on 80 stands where an answer in clear
// would come from. With --quessel-portal-https the start page given as http, its retry's tries,
// a link, a form post, an image, a frame and the portal's redirect to http all reach the portal
// over https, with the proof made for the https address; the plain listener hears nothing for
// the portal, while another host's http stays http. Off, the start page is plain http as before.
// Ports 80 and 443 are the test's own in the network namespace it runs in as root.
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "CdpClient.h"
#include "DemoProofVerifier.h"
#include "E2eEnvironment.h"
#include "FixtureCertificate.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kKeyId = QStringLiteral("e2e-https");
const QByteArray kHeader = "Quessel-Proof";
constexpr int kStartMs = 60000;
constexpr int kRequestMs = 15000;

QByteArray testKey() { return QByteArray(32, 'h'); }

QString hostOf(const FixtureRequest& request) {
  const qsizetype colon = request.host.lastIndexOf(':');
  return QString::fromLatin1(colon < 0 ? request.host : request.host.left(colon));
}

}  // namespace

class TestPortalHttps : public PortalRunTest {
  Q_OBJECT

  FixtureCertificate FCertificate;
  FixtureServer FPlain;
  FixtureServer FTls;
  QTemporaryDir FKeys;
  QString FKeyFile;
  DemoProofVerifier FVerifier{E2e::portalHost()};
  CdpClient FPage;

  void routeBoth(const QString& path, const FixtureRoute& route) {
    FPlain.route(path, route);
    FTls.route(path, route);
  }

  void startRun(const QString& name, bool https) {
    FRun = std::make_unique<QuesselRun>(name);
    FRun->addArguments({QStringLiteral("--host-resolver-rules=MAP %1 127.0.0.1, MAP %2 127.0.0.1")
                            .arg(E2e::portalHost(), E2e::searchHost()),
                        // The certificate is made at test time; no authority vouches for it.
                        QStringLiteral("--ignore-certificate-errors"),
                        QStringLiteral("--quessel-proof-key=") + FKeyFile});
    if (https) FRun->addArguments({QStringLiteral("--quessel-portal-https")});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
  }

  // The requests for the portal's host that a server received.
  static QList<FixtureRequest> portalRequests(const FixtureServer& server) {
    QList<FixtureRequest> found;
    for (const FixtureRequest& request : server.requests())
      if (hostOf(request) == E2e::portalHost()) found << request;
    return found;
  }

  QString log() const {
    QString text;
    for (const FixtureServer* server : {&FPlain, &FTls})
      for (const FixtureRequest& request : server->requests())
        text += QStringLiteral("%1 %2 %3 %4\n").arg(server == &FTls ? "https" : "http", QString::fromLatin1(request.method),
                                                   QString::fromLatin1(request.host), request.path);
    return text + FRun->output();
  }

 private slots:
  void initTestCase() {
    QString problem;
    QVERIFY2(prepareStage(&problem), qPrintable(problem));
    QVERIFY2(FCertificate.generate({E2e::portalHost(), E2e::searchHost()}), qPrintable(FCertificate.errorString()));
    if (!FPlain.listen(80) || !FTls.listenTls(FCertificate, 443))
      QSKIP("ports 80 and 443 are needed: run as root, where the test has a network of its own");
    FKeyFile = FKeys.filePath(QStringLiteral("kiosk.key"));
    QFile key(FKeyFile);
    QVERIFY(key.open(QIODevice::WriteOnly) && key.write(testKey()) == testKey().size());
    key.close();
    QVERIFY(::chmod(QFile::encodeName(FKeyFile).constData(), 0600) == 0);
    QFile id(FKeyFile + QStringLiteral(".id"));
    QVERIFY(id.open(QIODevice::WriteOnly) && id.write(kKeyId.toLatin1() + '\n') > 0);
    id.close();
    FVerifier.addKey(kKeyId, testKey());

    const QString portal = QStringLiteral("http://") + E2e::portalHost();
    routeBoth(kLoginPath, FixtureRoute::html(QStringLiteral(
                              "<!DOCTYPE html><title>Portal</title><a id=link href='%1/linked'>on</a>"
                              "<form method=post action='%1/posted'><input name=user value=a></form>")
                              .arg(portal).toUtf8()));
    for (const char* path : {"/linked", "/posted", "/landing", "/frame"})
      routeBoth(QLatin1String(path), FixtureRoute::html("<!DOCTYPE html><title>Page</title>"));
    routeBoth(QStringLiteral("/image.png"), FixtureRoute::withType("image/png", "not really"));
    // A page of another host, plain http, with a frame of the portal.
    FPlain.route(QStringLiteral("/outer"), FixtureRoute::html(QStringLiteral(
                                               "<!DOCTYPE html><title>Outer</title><iframe src='%1/frame?in=outer'></iframe>")
                                               .arg(portal).toUtf8()));
    FixtureRoute toHttp;
    toHttp.status = 302;
    toHttp.reason = "Found";
    toHttp.headers.append({"Location", (portal + QStringLiteral("/landing?from=https")).toLatin1()});
    routeBoth(QStringLiteral("/to-http"), toHttp);
  }

  void cleanup() {
    if (FRun && QTest::currentTestFailed()) qWarning("%s", qPrintable(log()));
  }

  void cleanupTestCase() {
    if (FRun) FRun->kill();
    FRun.reset();
  }

  // The start page, given as http, while the portal is down: the retry page's tries go to https
  // and the login page comes once the portal answers there.
  void startPageAndRetryOverHttps() {
    FTls.close();
    startRun(QStringLiteral("https-start"), true);
    if (QTest::currentTestFailed()) return;
    QTest::qWait(3000);
    QVERIFY(FTls.listenTls(FCertificate, 443));
    QVERIFY2(FPage.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kStartMs) &&
                 FPage.waitFor(QStringLiteral("location.protocol + location.pathname + document.readyState"),
                               QStringLiteral("https:%1complete").arg(kLoginPath), kStartMs),
             qPrintable(FPage.errorString() + u'\n' + log()));
    QVERIFY2(portalRequests(FPlain).isEmpty(), qPrintable(log()));
    const QList<FixtureRequest> logins = FTls.requestsFor(kLoginPath);
    QVERIFY(!logins.isEmpty());
    const DemoProofVerifier::Result result =
        FVerifier.verify(logins.last().method, ("https://" + logins.last().host + kLoginPath).toLatin1(),
                         logins.last().header(kHeader), QDateTime::currentSecsSinceEpoch());
    QVERIFY2(result.valid(), qPrintable(result.text()));
  }

  // Each row starts from the login page; the request it makes reaches the portal over https.
  void requestsGoOverHttps_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("link") << "document.getElementById('link').click(); true" << "/linked" << QByteArray("GET");
    QTest::newRow("form post") << "document.forms[0].submit(); true" << "/posted" << QByteArray("POST");
    QTest::newRow("image") << QStringLiteral("new Image().src = 'http://%1/image.png'; true").arg(E2e::portalHost())
                           << "/image.png" << QByteArray("GET");
    QTest::newRow("redirect of the portal to http") << "location.href = '/to-http'; true" << "/landing" << QByteArray("GET");
    // Last: the window then shows another host's page.
    QTest::newRow("frame in a plain page of another host")
        << QStringLiteral("location.href = 'http://%1/outer'; true").arg(E2e::searchHost()) << "/frame" << QByteArray("GET");
  }
  // (A row's name goes into the page's address, quoted: no apostrophes.)
  void requestsGoOverHttps() {
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QVERIFY(FRun && FRun->isRunning());
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
      FPage.evaluate(QStringLiteral("location.href = 'https://%1%2?row=%3'; true")
                         .arg(E2e::portalHost(), kLoginPath, QString::fromLatin1(QTest::currentDataTag())));
      ready = FPage.waitFor(QStringLiteral("location.search.startsWith('?row=') && document.readyState"),
                            QStringLiteral("complete"), kStartMs / 3);
    }
    QVERIFY2(ready, qPrintable(FPage.errorString()));
    const qsizetype before = FTls.requests().size();
    QVERIFY(FPage.evaluate(action));
    const auto arrived = [&] {
      const QList<FixtureRequest> all = FTls.requests();
      for (qsizetype i = before; i < all.size(); ++i)
        if (all[i].path == path && all[i].method == method) return all[i];
      return FixtureRequest();
    };
    QVERIFY2(QTest::qWaitFor([&] { return arrived().id != 0; }, kRequestMs), qPrintable(log()));
    const FixtureRequest request = arrived();
    const QByteArray address = "https://" + request.host + request.path.toLatin1() +
                               (request.query.isEmpty() ? QByteArray() : '?' + request.query.toLatin1());
    const DemoProofVerifier::Result result =
        FVerifier.verify(request.method, address, request.header(kHeader), QDateTime::currentSecsSinceEpoch());
    QVERIFY2(result.valid(), qPrintable(result.text() + u' ' + QString::fromLatin1(address)));
    QVERIFY2(portalRequests(FPlain).isEmpty(), qPrintable(log()));
  }

  // Another host's http stayed http: the outer page came from the plain listener.
  void otherHostKeepsHttp() {
    bool outer = false;
    for (const FixtureRequest& request : FPlain.requests())
      outer = outer || (request.path == u"/outer" && hostOf(request) == E2e::searchHost());
    QVERIFY2(outer, qPrintable(log()));
    FRun->kill();
    FRun.reset();
  }

  // Off, the start page is plain http as it always was.
  void offStaysHttp() {
    FPlain.clearLog();
    FTls.clearLog();
    startRun(QStringLiteral("https-off"), false);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(FPage.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kStartMs) &&
                 FPage.waitFor(QStringLiteral("location.protocol + document.readyState"), QStringLiteral("http:complete"),
                               kStartMs),
             qPrintable(FPage.errorString() + u'\n' + log()));
    QVERIFY(!FPlain.requestsFor(kLoginPath).isEmpty());
    QVERIFY2(portalRequests(FTls).isEmpty(), qPrintable(log()));
    FRun->kill();
    FRun.reset();
  }
};

QTEST_GUILESS_MAIN(TestPortalHttps)
#include "TestPortalHttps.moc"
