// The fake engine splits and builds URLs exactly as the real engine library does, so that the
// window's request rewriting tested on the fake holds on the real engine.
#include <dlfcn.h>

#include <QtTest>

#include "cef_capi.h"

namespace {

struct UrlApi {
  void* handle = nullptr;
  decltype(&cef_parse_url) parse = nullptr;
  decltype(&cef_create_url) create = nullptr;

  bool Open(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    parse = reinterpret_cast<decltype(parse)>(dlsym(handle, "cef_parse_url"));
    create = reinterpret_cast<decltype(create)>(dlsym(handle, "cef_create_url"));
    return parse && create;
  }
};

QStringList Parts(int ok, const CefURLParts& p) {
  auto q = [](const CefString& s) { return QString::fromStdU16String(s); };
  return {QString::number(ok), q(p.spec),     q(p.scheme), q(p.username), q(p.password),
          q(p.host),           q(p.port),     q(p.origin), q(p.path),     q(p.query)};
}

}  // namespace

class TestUrlParity : public QObject {
  Q_OBJECT

  UrlApi FReal;
  UrlApi FFake;

 private slots:
  void initTestCase() {
    QVERIFY2(FReal.Open(QUESSEL_REAL_ENGINE), dlerror());
    QVERIFY2(FFake.Open(QUESSEL_FAKE_ENGINE), dlerror());
    QVERIFY(FReal.parse != FFake.parse);
  }

  void parseAndCreateAgree_data() {
    QTest::addColumn<QString>("url");
    for (const char* url :
         {"http://home/a/b?c=1", "https://u:p@Home:8080/x%20y?q=%2F#frag", "http://HOME",
          "http://home:80/", "http://[::1]:81/a", "local://c/dir/x.txt", "local://c/",
          "about:blank", "source://html", "file:///tmp/a b", "mailto:a@b.example",
          "home/a/b?c=1", "", "http://home:99999/a", "http://exa mple/", "http://", "::",
          "u:////x", "file:////share/x"}) {
      QTest::newRow(url) << QString::fromUtf8(url);
    }
  }
  void parseAndCreateAgree() {
    QFETCH(QString, url);
    const CefString text = url.toStdU16String();
    CefURLParts real, fake;
    const int realOk = FReal.parse(&text, &real);
    const int fakeOk = FFake.parse(&text, &fake);
    QCOMPARE(Parts(fakeOk, fake), Parts(realOk, real));
    if (!realOk) return;

    // Built again from the parts record's spec field, from the parts alone, and from the parts
    // with another host (the "home" rewrite).
    for (int from : {0, 1, 2}) {
      CefURLParts rp = real, fp = fake;
      if (from > 0) {
        rp.spec.clear();
        fp.spec.clear();
      }
      if (from == 2) rp.host = fp.host = u"search.example";
      CefString realUrl, fakeUrl;
      const int realBuilt = FReal.create(&rp, &realUrl);
      const int fakeBuilt = FFake.create(&fp, &fakeUrl);
      QCOMPARE(fakeBuilt, realBuilt);
      QCOMPARE(QString::fromStdU16String(fakeUrl), QString::fromStdU16String(realUrl));
      if (from != 1) continue;
      // What parses is rebuilt from its parts into an address with the same parts.
      QCOMPARE(realBuilt, 1);
      CefURLParts again;
      QCOMPARE(FReal.parse(&realUrl, &again), 1);
      again.spec = real.spec;
      QCOMPARE(Parts(1, again), Parts(1, real));
    }
  }
};

QTEST_GUILESS_MAIN(TestUrlParity)
#include "TestUrlParity.moc"
