// The demo portal as Quessel meets it: any name and password sign in (post, redirect, get with
// a cookie), its pages want the cookie, and every link on the home page leads somewhere that
// answers: the portal's own pages, the download, the host "home" as Quessel rewrites it to the
// search host, and the two addresses that are meant to fail (local: and a host that never
// resolves).
#include <QRegularExpression>
#include <QtTest>

#include "DemoPortal.h"

namespace {

const QString kPortal = QStringLiteral("portal.example");
const QString kSearch = QStringLiteral("search.example");
const QByteArray kCookie = "demo_user=Ada%20%3Cb%3E";  // "Ada <b>"

FixtureRequest request(const QByteArray& method, const QString& host, const QString& target,
                       const QByteArray& cookie = {}, const QByteArray& body = {}) {
  FixtureRequest result;
  result.method = method;
  result.host = host.toLatin1() + ":8080";
  const qsizetype question = target.indexOf(u'?');
  result.path = target.left(question);
  if (question >= 0) result.query = target.mid(question + 1);
  if (!cookie.isEmpty()) result.headers.append({"Cookie", "other=1; " + cookie});
  result.body = body;
  return result;
}

QByteArray header(const FixtureRoute& route, const QByteArray& name) {
  for (const auto& [key, value] : route.headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

}  // namespace

class TestDemoPortal : public QObject {
  Q_OBJECT

  const DemoPortal FPortal{kPortal, kSearch};

 private slots:
  void signIn_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("cookie");  // empty: none set
    QTest::newRow("name and password") << QByteArray("user=Ada+%3Cb%3E&password=x") << 303 << kCookie;
    QTest::newRow("name padded") << QByteArray("user=+Ada+%3Cb%3E+&password=x") << 303 << kCookie;
    QTest::newRow("no password") << QByteArray("user=Ada&password=") << 200 << QByteArray();
    QTest::newRow("blank name") << QByteArray("user=+++&password=x") << 200 << QByteArray();
    QTest::newRow("empty form") << QByteArray() << 200 << QByteArray();
  }
  void signIn() {
    QFETCH(QByteArray, form);
    QFETCH(int, status);
    QFETCH(QByteArray, cookie);
    const auto answer = FPortal.answer(request("POST", kPortal, QStringLiteral("/tulma/barex/Login.aspx"), {}, form));
    QVERIFY(answer);
    QCOMPARE(answer->status, status);
    if (cookie.isEmpty()) {
      QVERIFY(header(*answer, "Set-Cookie").isEmpty());
      QVERIFY(answer->body.contains("Enter a user name and a password."));
    } else {
      QCOMPARE(header(*answer, "Location"), QByteArray("/tulma/barex/Home.aspx"));
      QVERIFY2(header(*answer, "Set-Cookie").startsWith(cookie + ";"), header(*answer, "Set-Cookie"));
    }
  }

  void pagesWantTheCookie_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("home") << QStringLiteral("/tulma/barex/Home.aspx");
    QTest::newRow("pop-up") << QStringLiteral("/tulma/barex/Popup.aspx");
    QTest::newRow("download") << QStringLiteral("/tulma/barex/files/quessel-demo.txt");
  }
  void pagesWantTheCookie() {
    QFETCH(QString, target);
    for (const QByteArray& cookie : {QByteArray(), QByteArray("demo_user=")}) {
      const auto answer = FPortal.answer(request("GET", kPortal, target, cookie));
      QVERIFY(answer);
      QCOMPARE(answer->status, 303);
      QCOMPARE(header(*answer, "Location"), QByteArray("/tulma/barex/Login.aspx"));
    }
  }

  // Every link and window.open of the home page, followed as Quessel would.
  void homePageLinksAnswer() {
    const auto home = FPortal.answer(request("GET", kPortal, QStringLiteral("/tulma/barex/Home.aspx"), kCookie));
    QVERIFY(home);
    QCOMPARE(home->status, 200);
    const QString page = QString::fromUtf8(home->body);
    QVERIFY2(page.contains(u"Welcome, Ada &lt;b&gt;"), "the name is shown, escaped");
    QVERIFY(page.contains(u"app.hello()"));

    static const QRegularExpression target(QStringLiteral("(?:href=\"|window\\.open\\(')([^\"']+)"));
    QStringList targets;
    for (auto match = target.globalMatch(page); match.hasNext();) targets << match.next().captured(1);
    QVERIFY2(targets.size() >= 8, qPrintable(targets.join(u' ')));
    QStringList portal, search, failing;
    for (const QString& link : std::as_const(targets)) {
      const QUrl url = QUrl(QStringLiteral("http://%1/tulma/barex/Home.aspx").arg(kPortal)).resolved(QUrl(link));
      const QString pathAndQuery = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
      if (url.scheme() == u"local" || url.host().endsWith(u".invalid")) {
        failing << link;
        continue;
      }
      // Quessel sends the host "home" to the search host, path and query unchanged.
      const QString host = url.host() == u"home" ? kSearch : url.host();
      (host == kSearch ? search : portal) << link;
      const auto answer = FPortal.answer(request("GET", host, pathAndQuery, kCookie));
      QVERIFY2(answer, qPrintable(link));
      QVERIFY2(answer->status == 200 || (answer->status == 303 && link.contains(u"Logout")), qPrintable(link));
    }
    QCOMPARE(failing.size(), 3);  // a local folder, a local file, a host that does not resolve
    QCOMPARE(search.size(), 1);
    QVERIFY(portal.contains(QStringLiteral("/tulma/barex/Popup.aspx?by=script")));
  }

  void downloadIsAnAttachment() {
    const auto answer =
        FPortal.answer(request("GET", kPortal, QStringLiteral("/tulma/barex/files/quessel-demo.txt"), kCookie));
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    QVERIFY(answer->contentType.startsWith("text/plain"));
    QCOMPARE(header(*answer, "Content-Disposition"), QByteArray("attachment; filename=\"quessel-demo.txt\""));
  }

  void homeSearchShowsTheWord() {
    const auto answer = FPortal.answer(request("GET", kSearch, QStringLiteral("/search?q=Quessel+demo")));
    QVERIFY(answer);
    QVERIFY(answer->body.contains("No results for “Quessel demo”"));
  }

  void signOutDropsTheCookie() {
    const auto answer = FPortal.answer(request("GET", kPortal, QStringLiteral("/tulma/barex/Logout.aspx"), kCookie));
    QVERIFY(answer);
    QCOMPARE(answer->status, 303);
    QCOMPARE(header(*answer, "Location"), QByteArray("/tulma/barex/Login.aspx"));
    QVERIFY(header(*answer, "Set-Cookie").contains("Max-Age=0"));
  }

  void otherHostsAndPathsAreNotServed_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("target");
    QTest::newRow("other host") << QStringLiteral("elsewhere.example") << QStringLiteral("/tulma/barex/Login.aspx");
    QTest::newRow("unknown portal page") << kPortal << QStringLiteral("/tulma/barex/Nothing.aspx");
    QTest::newRow("search host, portal page") << kSearch << QStringLiteral("/tulma/barex/Home.aspx");
  }
  void otherHostsAndPathsAreNotServed() {
    QFETCH(QString, host);
    QFETCH(QString, target);
    QVERIFY(!FPortal.answer(request("GET", host, target, kCookie)));
  }
};

QTEST_GUILESS_MAIN(TestDemoPortal)
#include "TestDemoPortal.moc"
