// The kiosk proof on the real program, checked by the demo portal's verifier as a portal would:
// page loads, form posts, sub-resources, pop-ups and redirects to the portal carry a valid proof;
// another host gets none unless listed (a redirect there neither); a proof sent again, for another
// address or two minutes late is refused; a page's scripts find no trace of the header or key;
// the demo portal with --require-proof serves Quessel and refuses the same browser without the
// key and Debian's Chromium; a bad key ends the start with one line.
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "CdpClient.h"
#include "DemoProofVerifier.h"
#include "E2eEnvironment.h"
#include "PortalRunTest.h"
#include "QuesselRun.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kKeyId = QStringLiteral("e2e-kiosk");
const QByteArray kHeader = "Quessel-Proof";
constexpr int kStartMs = 45000;
constexpr int kRequestMs = 15000;

QByteArray testKey() {
  QByteArray key(32, '\0');
  for (int i = 0; i < key.size(); ++i) key[i] = char(0xa0 + i);
  return key;
}

// The address a request was for, as the portal rebuilds it from what it received.
QByteArray addressOf(const FixtureRequest& request) {
  return "http://" + request.host + request.path.toLatin1() +
         (request.query.isEmpty() ? QByteArray() : '?' + request.query.toLatin1());
}

// The Host header without its port (sent when the address has one).
QString hostOf(const FixtureRequest& request) {
  const qsizetype colon = request.host.lastIndexOf(':');
  return QString::fromLatin1(colon < 0 ? request.host : request.host.left(colon));
}

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

class TestProof : public PortalRunTest {
  Q_OBJECT

  QTemporaryDir FKeys;
  QString FKeyFile;
  DemoProofVerifier FVerifier{E2e::portalHost()};
  CdpClient FPage;

  // Starts a run with the key (and `arguments`) and attaches to its login page.
  bool startWithKey(const QString& name, const QStringList& arguments, QString* error) {
    FRun = std::make_unique<QuesselRun>(name);
    FRun->mapHostsTo(FPortal.port());
    FRun->addArguments(QStringList{QStringLiteral("--quessel-proof-key=") + FKeyFile} + arguments);
    if (!FRun->start()) {
      *error = FRun->errorString();
      return false;
    }
    if (!FPage.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kStartMs) ||
        // The window's first, empty document is complete too; the login page is waited for.
        !FPage.waitFor(QStringLiteral("location.pathname === '%1' && document.readyState").arg(kLoginPath),
                       QStringLiteral("complete"), kStartMs)) {
      *error = FPage.errorString() + u'\n' + FRun->output();
      return false;
    }
    return true;
  }

  // What the portal received, for failure messages.
  QString log() const {
    QString text;
    for (const FixtureRequest& request : FPortal.requests())
      text += QStringLiteral("%1 %2 %3 %4\n").arg(QString::fromLatin1(request.method), QString::fromLatin1(request.host),
                                                request.path, request.header(kHeader).isEmpty() ? "-" : "proof");
    return text;
  }

  // Runs `action` in the page and waits for a request for path on host; the requests for it
  // that came since.
  QList<FixtureRequest> requestsAfter(const QString& action, const QString& host, const QString& path) {
    const qsizetype before = FPortal.requests().size();
    const auto matching = [&] {
      QList<FixtureRequest> found;
      const QList<FixtureRequest> all = FPortal.requests();
      for (qsizetype i = before; i < all.size(); ++i)
        if (all[i].path == path && hostOf(all[i]) == host) found << all[i];
      return found;
    };
    if (!FPage.evaluate(action)) return {};
    // An empty answer fails the caller, with the run's output.
    (void)QTest::qWaitFor([&] { return !matching().isEmpty(); }, kRequestMs);
    return matching();
  }

 private slots:
  void initTestCase() {
    QString problem;
    QVERIFY2(prepareStage(&problem), qPrintable(problem));
    FKeyFile = FKeys.filePath(QStringLiteral("kiosk.key"));
    QVERIFY(writeFile(FKeyFile, testKey(), 0600));
    QVERIFY(writeFile(FKeyFile + QStringLiteral(".id"), kKeyId.toLatin1() + '\n', 0644));
    FVerifier.addKey(kKeyId, testKey());

    const QString search = QStringLiteral("http://%1:%2").arg(E2e::searchHost()).arg(FPortal.port());
    FPortal.route(kLoginPath, FixtureRoute::html(
                                  "<!DOCTYPE html><title>Portal</title><p>Sign in"
                                  "<form method=post action=/post><input name=user value=a></form>"));
    FPortal.route(QStringLiteral("/post"), FixtureRoute::html("<!DOCTYPE html><title>Posted</title>"));
    FPortal.route(QStringLiteral("/image.png"), FixtureRoute::withType("image/png", "not really"));
    FPortal.route(QStringLiteral("/data"), FixtureRoute::withType("application/json", "{}"));
    FPortal.route(QStringLiteral("/popup"), FixtureRoute::html("<!DOCTYPE html><title>Pop-up</title>"));
    FPortal.route(QStringLiteral("/landing"), FixtureRoute::html("<!DOCTYPE html><title>Landed</title>"));
    FPortal.route(QStringLiteral("/away"), FixtureRoute::html("<!DOCTYPE html><title>Away</title>"));
    FixtureRoute redirect;
    redirect.status = 302;
    redirect.reason = "Found";
    redirect.headers.append(std::pair<QByteArray, QByteArray>("Location", "/landing?from=redirect"));
    FPortal.route(QStringLiteral("/redirect"), redirect);
    FixtureRoute redirectAway = redirect;
    redirectAway.headers = {std::pair<QByteArray, QByteArray>("Location", (search + QStringLiteral("/away")).toLatin1())};
    FPortal.route(QStringLiteral("/redirect-away"), redirectAway);
  }

  void cleanup() {
    if (FRun && QTest::currentTestFailed()) qWarning("%s", qPrintable(FRun->output()));
  }

  void cleanupTestCase() {
    if (FRun) FRun->kill();
    FRun.reset();
  }

  // One run serves every row; each row's requests are checked as the portal would check them.
  void requestsCarryProof_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("sub-resource: image") << "new Image().src = '/image.png?n=1'; true" << "/image.png" << QByteArray("GET");
    QTest::newRow("sub-resource: fetch") << "fetch('/data?x=%7Cy').then(() => 0); true" << "/data" << QByteArray("GET");
    QTest::newRow("fetch POST") << "fetch('/data', {method: 'POST', body: 'a=1'}).then(() => 0); true" << "/data"
                                << QByteArray("POST");
    QTest::newRow("pop-up") << "window.open('/popup', 'p', 'width=300,height=200'); true" << "/popup" << QByteArray("GET");
    QTest::newRow("redirect, the first leg") << "location.href = '/redirect'; true" << "/redirect" << QByteArray("GET");
    QTest::newRow("redirect, the leg it leads to") << "location.href = '/redirect'; true" << "/landing" << QByteArray("GET");
    QTest::newRow("form post") << "document.forms[0].submit(); true" << "/post" << QByteArray("POST");
    QTest::newRow("page load") << "location.href = '/tulma/barex/Login.aspx?again=1'; true" << kLoginPath
                               << QByteArray("GET");
  }
  void requestsCarryProof() {
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    if (!FRun || !FRun->isRunning()) {
      QString problem;
      QVERIFY2(startWithKey(QStringLiteral("proof"), {}, &problem), qPrintable(problem));
    }
    // Each row starts from the portal's login page, once the previous row's page has come (a
    // redirect's target loads after the redirect was seen).
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
      FPage.evaluate(QStringLiteral("location.href = 'http://%1%2?row=%3'; true")
                         .arg(E2e::portalHost(), kLoginPath, QString::fromLatin1(QTest::currentDataTag())));
      ready = FPage.waitFor(QStringLiteral("location.search.startsWith('?row=') && document.readyState"),
                            QStringLiteral("complete"), kStartMs / 3);
    }
    QVERIFY(ready);
    const QList<FixtureRequest> requests = requestsAfter(action, E2e::portalHost(), path);
    QVERIFY2(!requests.isEmpty(), qPrintable(log() + FPage.errorString()));
    for (const FixtureRequest& request : requests) {
      if (request.method != method) continue;
      const DemoProofVerifier::Result result = FVerifier.verify(
          request.method, addressOf(request), request.header(kHeader), QDateTime::currentSecsSinceEpoch());
      QVERIFY2(result.valid(), qPrintable(result.text() + u' ' + QString::fromLatin1(addressOf(request)) +
                                          u' ' + QString::fromLatin1(request.header(kHeader))));
      QCOMPARE(result.keyId, kKeyId);
      QVERIFY(result.lockdownOff);
      return;
    }
    QFAIL(qPrintable(QStringLiteral("no %1 request for %2").arg(QString::fromLatin1(method), path)));
  }

  // Requests to the search host, which the portal's page may load from: no proof, unless that
  // host is listed; a redirect from the portal to it takes none along.
  void otherHost_data() {
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    const QString search = QStringLiteral("http://%1:%2").arg(E2e::searchHost()).arg(FPortal.port());
    for (bool listed : {false, true}) {
      QTest::addRow("image, %s", listed ? "listed" : "not listed")
          << listed << QStringLiteral("new Image().src = '%1/image.png'; true").arg(search) << "/image.png";
      QTest::addRow("redirect from the portal, %s", listed ? "listed" : "not listed")
          << listed << "location.href = '/redirect-away'; true" << "/away";
    }
  }
  void otherHost() {
    QFETCH(bool, listed);
    QFETCH(QString, action);
    QFETCH(QString, path);
    if (FRun) FRun->kill();
    QString problem;
    const QStringList arguments =
        listed ? QStringList{QStringLiteral("--quessel-proof-hosts=") + E2e::searchHost()} : QStringList();
    QVERIFY2(startWithKey(QStringLiteral("proof-hosts"), arguments, &problem), qPrintable(problem));
    const QList<FixtureRequest> requests = requestsAfter(action, E2e::searchHost(), path);
    QVERIFY2(!requests.isEmpty(), qPrintable(FRun->output()));
    for (const FixtureRequest& request : requests) {
      if (!listed) {
        QVERIFY2(request.header(kHeader).isEmpty(), request.header(kHeader).constData());
        continue;
      }
      const DemoProofVerifier::Result result = FVerifier.verify(
          request.method, addressOf(request), request.header(kHeader), QDateTime::currentSecsSinceEpoch());
      QVERIFY2(result.valid(), qPrintable(result.text() + u' ' + QString::fromLatin1(addressOf(request))));
    }
    FRun->kill();
    FRun.reset();
  }

  // A frame whose portal request carried the proof, redirected by the portal to another host:
  // that host never gets the proof of the portal's address, listed or not (the redirect is not
  // followed; should it be, it must come without that proof).
  void frameRedirect_data() {
    QTest::addColumn<bool>("listed");
    QTest::newRow("not listed") << false;
    QTest::newRow("listed") << true;
  }
  void frameRedirect() {
    QFETCH(bool, listed);
    if (FRun) FRun->kill();
    QString problem;
    const QStringList arguments =
        listed ? QStringList{QStringLiteral("--quessel-proof-hosts=") + E2e::searchHost()} : QStringList();
    QVERIFY2(startWithKey(QStringLiteral("proof-frame"), arguments, &problem), qPrintable(problem));
    const qsizetype before = FPortal.requests().size();
    const QList<FixtureRequest> legs = requestsAfter(
        QStringLiteral("var f = document.createElement('iframe'); f.src = '/redirect-away?frame=1';"
                       " document.body.appendChild(f); true"),
        E2e::portalHost(), QStringLiteral("/redirect-away"));
    QVERIFY2(!legs.isEmpty(), qPrintable(log()));
    QVERIFY(!legs.first().header(kHeader).isEmpty());
    // Time for the redirect's leg, were it followed.
    QTest::qWait(3000);
    const QList<FixtureRequest> all = FPortal.requests();
    for (qsizetype i = before; i < all.size(); ++i) {
      const FixtureRequest& request = all[i];
      if (hostOf(request) != E2e::searchHost() || request.path != u"/away") continue;
      const QByteArray header = request.header(kHeader);
      QVERIFY2(header != legs.first().header(kHeader), "the portal's proof went to another host");
      if (!header.isEmpty())
        QVERIFY(FVerifier.verify(request.method, addressOf(request), header, QDateTime::currentSecsSinceEpoch()).valid());
    }
    FRun->kill();
    FRun.reset();
  }

  // Proofs the run really sent, sent again: once more to a verifier that took them (a replay),
  // for another address, or two minutes later.
  void refusedProofs_data() {
    QTest::addColumn<int>("change");  // 0: as it was, 1: another address, 2: 120 s later
    QTest::addColumn<int>("outcome");
    QTest::newRow("sent again") << 0 << int(DemoProofVerifier::Outcome::Replay);
    QTest::newRow("for another address") << 1 << int(DemoProofVerifier::Outcome::BadMac);
    QTest::newRow("120 s old") << 2 << int(DemoProofVerifier::Outcome::Clock);
  }
  void refusedProofs() {
    QFETCH(int, change);
    QFETCH(int, outcome);
    QList<FixtureRequest> signedRequests;
    for (const FixtureRequest& request : FPortal.requests())
      if (!request.header(kHeader).isEmpty() && hostOf(request) == E2e::portalHost()) signedRequests << request;
    QVERIFY(!signedRequests.isEmpty());
    for (const FixtureRequest& request : signedRequests) {
      const QByteArray header = request.header(kHeader);
      const qint64 sentAt = header.mid(header.indexOf("ts=") + 3, 10).toLongLong();
      DemoProofVerifier verifier(E2e::portalHost());
      verifier.addKey(kKeyId, testKey());
      const QByteArray address = change == 1 ? addressOf(request) + (request.query.isEmpty() ? "?x=1" : "&x=1")
                                             : addressOf(request);
      const qint64 now = change == 2 ? sentAt + 120 : sentAt + 1;
      // Taken once, as the portal took it.
      if (change == 0) QVERIFY(verifier.verify(request.method, address, header, now).valid());
      const DemoProofVerifier::Result result = verifier.verify(request.method, address, header, now);
      QCOMPARE(int(result.outcome), outcome);
    }
  }

  // What a page's scripts can read: its cookies, the performance entries of its own requests
  // (with their server timing), the Quessel object `app`; none holds the header, its fields or
  // the key. Nor does the program's output.
  void pageCannotRead() {
    QString problem;
    QVERIFY2(startWithKey(QStringLiteral("proof-page"), {}, &problem), qPrintable(problem));
    // A page just loaded on a busy machine may drop the loads it started: they are started again.
    bool loaded = false;
    for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
      FPage.evaluate(QStringLiteral("fetch('/data').then(() => 0); new Image().src = '/image.png?seen'; true"));
      loaded = FPage.waitFor(QStringLiteral("performance.getEntries().some(e => e.name.includes('image.png?seen'))"),
                             true, kRequestMs / 3);
    }
    QVERIFY(loaded);
    const std::optional<QJsonValue> seen = FPage.evaluate(QStringLiteral(
        "JSON.stringify({cookie: document.cookie,"
        " entries: performance.getEntries().map(e => JSON.stringify(e.toJSON ? e.toJSON() : e)),"
        " app: typeof app === 'undefined' ? null : Object.getOwnPropertyNames(app).map(n => n + String(app[n])),"
        " referrer: document.referrer, names: Object.getOwnPropertyNames(window).filter(n => /quessel|proof/i.test(n))})"));
    QVERIFY2(seen, qPrintable(FPage.errorString()));
    const QString text = seen->toString();
    QVERIFY2(text.contains(QStringLiteral("image.png")), qPrintable(text));  // the entries are there
    QString header;
    for (const FixtureRequest& request : FPortal.requests())
      if (!request.header(kHeader).isEmpty()) header = QString::fromLatin1(request.header(kHeader));
    QVERIFY(!header.isEmpty());
    const QString nonce = header.section(QStringLiteral("nonce="), 1).section(u';', 0, 0);
    const QString mac = header.section(QStringLiteral("mac="), 1);
    for (const QString& trace : {QStringLiteral("Quessel-Proof"), QStringLiteral("mac="), nonce, mac,
                                 QString::fromLatin1(testKey().toHex()), QString::fromLatin1(testKey().toBase64())}) {
      QVERIFY2(!text.contains(trace, Qt::CaseInsensitive), qPrintable(trace + u' ' + text));
      QVERIFY2(!FRun->output().contains(trace, Qt::CaseInsensitive), qPrintable(trace));
    }
    FRun->kill();
    FRun.reset();
  }

  // The demo portal itself, requiring proofs: Quessel with the key signs in; the same browser
  // without it, and Debian's Chromium, get the refusal.
  void demoPortalRequiresProof_data() {
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("title");
    QTest::newRow("Quessel with the key") << "quessel with key" << "Sign in — Competition portal";
    QTest::newRow("the browser without the key") << "quessel" << "Refused — Competition portal";
    QTest::newRow("Chromium") << "chromium" << "Refused — Competition portal";
  }
  void demoPortalRequiresProof() {
    QFETCH(QString, browser);
    QFETCH(QString, title);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser == u"chromium" && chromium.isEmpty())
      QSKIP("no chromium program here (Debian's package chromium, listed in scripts/packages.txt)");
    const bool withKey = browser == u"quessel with key";
    QTemporaryDir folder;
    const QString portFile = folder.filePath(QStringLiteral("port"));
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(QUESSEL_DEMO_PORTAL),
               {QStringLiteral("--port-file"), portFile, QStringLiteral("--proof-key"), FKeyFile,
                QStringLiteral("--require-proof")});
    QVERIFY(QTest::qWaitFor([&] { return QFile(portFile).size() > 0; }, 10000));
    QFile port(portFile);
    QVERIFY(port.open(QIODevice::ReadOnly));
    const auto portNumber = quint16(port.readAll().trimmed().toUInt());
    if (browser == u"chromium") {
      // Another browser, on a profile of its own: the portal's answer as it shows it.
      E2e::RunFolder profile(QStringLiteral("proof-chromium"));
      QProcess other;
      other.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("profile")),
                             E2e::hostResolverRules(portNumber), QStringLiteral("--dump-dom"),
                             QStringLiteral("http://%1%2").arg(E2e::portalHost(), kLoginPath)});
      QVERIFY2(other.waitForFinished(60000), "chromium did not end within 60 s");
      const QString page = QString::fromUtf8(other.readAllStandardOutput());
      QVERIFY2(page.contains(QStringLiteral("<title>%1</title>").arg(title)) && page.contains(QStringLiteral("Only exam kiosks")),
               qPrintable(page + QString::fromLocal8Bit(other.readAllStandardError() + demo.readAll())));
      demo.kill();
      demo.waitForFinished();
      return;
    }
    FRun = std::make_unique<QuesselRun>(QStringLiteral("proof-demo"));
    FRun->mapHostsTo(portNumber);
    if (withKey) FRun->addArguments({QStringLiteral("--quessel-proof-key=") + FKeyFile});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FPage.attachToPage([](const QString& url) { return QUrl(url).path() == kLoginPath; }, kStartMs),
             qPrintable(FPage.errorString()));
    QVERIFY2(FPage.waitFor(QStringLiteral("document.title"), title, kStartMs),
             qPrintable(QString::fromLocal8Bit(demo.readAll())));
    if (withKey) {
      // Signed in, the home page says what the portal made of the proof.
      FPage.evaluate(QStringLiteral("document.getElementById('user').value = 'ann';"
                                    "document.getElementById('password').value = 'x';"
                                    "document.forms[0].submit(); true"));
      QVERIFY2(FPage.waitFor(QStringLiteral("(document.getElementById('proof') || {}).textContent || ''"),
                             QStringLiteral("Verified Quessel kiosk (key id %1, lock-down off)").arg(kKeyId), kStartMs),
               qPrintable(QString::fromLocal8Bit(demo.readAll())));
    }
    FRun->kill();
    FRun.reset();
    demo.kill();
    demo.waitForFinished();
  }

  // A key Quessel cannot use ends the start: one line naming the file, exit 1, no window; the
  // kiosk session's check says the same. --version names the key's id only.
  void badKeyEndsTheStart_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray() << 0600 << QByteArray("k") << "kiosk.key: no such file";
    QTest::newRow("short") << QByteArray(15, 'k') << 0600 << QByteArray("k")
                           << "kiosk.key: holds 15 bytes; a key needs at least 16";
    QTest::newRow("world-readable") << testKey() << 0644 << QByteArray("k")
                                    << "kiosk.key: other users can read it (mode 0644)";
    QTest::newRow("bad key id") << testKey() << 0600 << QByteArray("a b")
                                << "kiosk.key.id: the key id 'a b' has characters other than";
  }
  void badKeyEndsTheStart() {
    QFETCH(QByteArray, key);
    QFETCH(int, mode);
    QFETCH(QByteArray, id);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("kiosk.key"));
    if (!key.isEmpty()) QVERIFY(writeFile(file, key, mode_t(mode)));
    QVERIFY(writeFile(file + QStringLiteral(".id"), id, 0644));
    FRun = std::make_unique<QuesselRun>(QStringLiteral("proof-bad"));
    FRun->mapHostsTo(FPortal.port());
    FRun->setDevToolsPortMayBeTaken(true);
    FRun->addArguments({QStringLiteral("--quessel-proof-key=") + file});
    QVERIFY2(FRun->start(), qPrintable(FRun->errorString()));
    QVERIFY2(FRun->waitForExit(15000), qPrintable(FRun->output()));
    QCOMPARE(FRun->exitStatus(), QProcess::NormalExit);
    QCOMPARE(FRun->exitCode(), 1);
    const QStringList lines = FRun->output().trimmed().split(u'\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Quessel: --quessel-proof-key: %1/%2").arg(folder.path(), problem)),
             qPrintable(lines.first()));
    QVERIFY(windowsOf(*FRun).isEmpty());
    QVERIFY(!QFileInfo::exists(FRun->folder() + QStringLiteral("/cache")));

    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    check.setProcessEnvironment(environment);
    check.start(E2e::programPath(), {QStringLiteral("--quessel-check-settings"), QStringLiteral("--quessel-proof-key=") + file});
    QVERIFY(check.waitForFinished(15000));
    QCOMPARE(check.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(check.readAllStandardError()).trimmed(), lines.first());
    FRun.reset();
  }

  void versionNamesTheKeyIdOnly() {
    QProcess version;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    version.setProcessEnvironment(environment);
    version.start(E2e::programPath(), {QStringLiteral("--version"), QStringLiteral("--quessel-proof-key=") + FKeyFile});
    QVERIFY(version.waitForFinished(15000));
    QCOMPARE(version.exitCode(), 0);
    const QByteArray output = version.readAllStandardOutput() + version.readAllStandardError();
    QVERIFY2(output.contains("  proof key: key id " + kKeyId.toLatin1() + '\n'), output.constData());
    QVERIFY(!output.contains(testKey().toHex()) && !output.contains(testKey().toBase64()) && !output.contains(testKey()));
  }
};

QTEST_GUILESS_MAIN(TestProof)
#include "TestProof.moc"
