// cef_parse_url and cef_create_url: what parses is canonical (lower-case host, "/" as the path
// of an address with a host), rebuilds from its parts alone into an address with the same
// parts, and takes another host as the window's "home" rewrite does.
#include <QtTest>

#include "EngineString.h"
#include "cef_capi.h"

namespace {

QStringList parts(const CefURLParts& p) {
  return {toQt(p.spec), toQt(p.scheme), toQt(p.username), toQt(p.password), toQt(p.host),
          toQt(p.port), toQt(p.origin), toQt(p.path),     toQt(p.query)};
}

}  // namespace

class TestEngineUrl : public QObject {
  Q_OBJECT

 private slots:
  void parseAndCreate_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("origin");
    QTest::newRow("query") << "http://home/a/b?c=1" << true << "home" << "/a/b" << "http://home/";
    QTest::newRow("user, port, escapes, fragment")
        << "https://u:p@Home:8080/x%20y?q=%2F#frag" << true << "home" << "/x%20y" << "https://home:8080/";
    QTest::newRow("host in capitals, no path") << "http://HOME" << true << "home" << "/" << "http://home/";
    QTest::newRow("IPv6 host") << "http://[::1]:81/a" << true << "[::1]" << "/a" << "http://[::1]:81/";
    QTest::newRow("future IP literal, no ':' in it")
        << "p://[v1.X]/a" << true << "[v1.X]" << "/a" << "p://[v1.X]/";
    QTest::newRow("future IP literal after empty user info")
        << "p://@[v1.X]" << true << "[v1.X]" << "/" << "p://[v1.X]/";
    QTest::newRow("future IP literal after escaped '[' in user info")
        << "p://a%5Bb@[v7.a:b]:8/" << true << "[v7.a:b]" << "/" << "p://[v7.a:b]:8/";
    QTest::newRow("escaped '[' in user info, name host")
        << "p://a%5Bb:c%40@Host/" << true << "host" << "/" << "p://host/";
    QTest::newRow("local file") << "local://c/dir/x.txt" << true << "c" << "/dir/x.txt" << "local://c/";
    QTest::newRow("no host") << "about:blank" << true << "" << "blank" << "";
    QTest::newRow("mail address") << "mailto:a@b.example" << true << "" << "a@b.example" << "";
    QTest::newRow("empty host, path with //") << "u:////x" << true << "" << "//x" << "";
    QTest::newRow("file share") << "file:////share/x" << true << "" << "//share/x" << "";
    QTest::newRow("relative") << "home/a/b?c=1" << false << "" << "" << "";
    QTest::newRow("empty") << "" << false << "" << "" << "";
    QTest::newRow("port out of range") << "http://home:99999/a" << false << "" << "" << "";
    QTest::newRow("blank in the host") << "http://exa mple/" << false << "" << "" << "";
  }
  void parseAndCreate() {
    QFETCH(QString, url);
    QFETCH(bool, parses);
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QString, origin);
    const CefString text = toCef(url);
    CefURLParts parsed;
    QCOMPARE(cef_parse_url(&text, &parsed) == 1, parses);
    if (!parses) {
      QCOMPARE(parts(parsed), parts(CefURLParts()));
      return;
    }
    QCOMPARE(toQt(parsed.host), host);
    QCOMPARE(toQt(parsed.path), path);
    QCOMPARE(toQt(parsed.origin), origin);

    // From the whole-address field, the address comes back as parsed.
    CefString built;
    QCOMPARE(cef_create_url(&parsed, &built), 1);
    QCOMPARE(toQt(built), toQt(parsed.spec));

    // From the parts alone, an address with the same parts.
    CefURLParts fromParts = parsed;
    fromParts.spec.clear();
    QCOMPARE(cef_create_url(&fromParts, &built), 1);
    CefURLParts again;
    QCOMPARE(cef_parse_url(&built, &again), 1);
    again.spec = parsed.spec;
    QCOMPARE(parts(again), parts(parsed));

    // Another host, as the "home" rewrite sets it.
    if (host.isEmpty()) return;
    fromParts.host = u"search.example";
    QCOMPARE(cef_create_url(&fromParts, &built), 1);
    QCOMPARE(cef_parse_url(&built, &again), 1);
    QCOMPARE(toQt(again.host), QStringLiteral("search.example"));
    QCOMPARE(toQt(again.path), path);
    QCOMPARE(toQt(again.query), toQt(parsed.query));
  }

  void missingArgumentsAreRefused() {
    CefURLParts parsed;
    CefString url = u"http://home/";
    QCOMPARE(cef_parse_url(nullptr, &parsed), 0);
    QCOMPARE(cef_parse_url(&url, nullptr), 0);
    QCOMPARE(cef_create_url(nullptr, &url), 0);
    CefURLParts noScheme;
    QCOMPARE(cef_create_url(&noScheme, &url), 0);
  }
};

QTEST_GUILESS_MAIN(TestEngineUrl)
#include "TestEngineUrl.moc"
