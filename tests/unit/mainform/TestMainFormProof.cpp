// The kiosk proof as the window adds it to requests of its browser and its pop-ups: made for the
// address the request goes to, after the "home" rewrite, and only for covered hosts.
#include <QDateTime>
#include <QtTest>

#include "DemoProofVerifier.h"
#include "TestMainForm.h"
#include "kiosk/TKioskProof.h"
#include "quessel_config.h"
#include "ui/TMainForm.h"
#include "components/TChromium.h"

void TestMainForm::proofMadeForTheAddressSent_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("searchListed");
  QTest::addColumn<QString>("signedFor");  // empty: no proof
  const QString portal = QStringLiteral("http://" QUESSEL_PORTAL_HOST);
  const QString search = QStringLiteral("http://" QUESSEL_SEARCH_HOST);
  QTest::newRow("portal") << portal + "/tulma/barex/Login.aspx?a=1" << false << portal + "/tulma/barex/Login.aspx?a=1";
  QTest::newRow("portal, fragment not sent") << portal + "/p#top" << false << portal + "/p";
  QTest::newRow("another host") << "http://other.example/p" << false << "";
  QTest::newRow("search host, not listed") << search + "/s" << false << "";
  QTest::newRow("home, search host not listed") << "http://home/s?q=1" << false << "";
  QTest::newRow("home, search host listed") << "http://home/s?q=1" << true << search + "/s?q=1";
}
void TestMainForm::proofMadeForTheAddressSent() {
  QFETCH(QString, url);
  QFETCH(bool, searchListed);
  QFETCH(QString, signedFor);
  const QByteArray key(32, 'q');
  const QStringList hosts = searchListed ? QStringList{QStringLiteral(QUESSEL_SEARCH_HOST)} : QStringList();
  auto proof = std::make_shared<const TKioskProof>(key, QStringLiteral("unit"), QStringLiteral(QUESSEL_PORTAL_HOST),
                                                   hosts, TLockdownOptions());
  FakeEngine::SetNextBrowser(FakeBrowserSetup{.id = 1, .subFrames = 1});
  auto form = std::make_unique<TMainForm>(nullptr, TLockdownOptions(), proof);
  FakeEngine::SetNextBrowser(FakeBrowserSetup{});
  CefRefPtr<CefClient> client = form->crm->Handler();
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  CefRefPtr<FakeBrowser> popup = FakeEngine::MakeBrowser({.id = 2, .subFrames = 0, .isPopup = true}, client);
  DemoProofVerifier verifier{QStringLiteral(QUESSEL_PORTAL_HOST)};
  verifier.addKey(QStringLiteral("unit"), key);
  for (CefRefPtr<FakeBrowser> browser : {own, popup}) {
    for (const char* method : {"GET", "POST"}) {
      CefRefPtr<FakeRequest> request = new FakeRequest(url, QString::fromLatin1(method), RT_SUB_RESOURCE);
      QVERIFY(!FakeEngine::BeforeResourceLoad(client, browser.get(), browser->MainFrame.get(), request));
      const QString header = request->Headers.value(QStringLiteral("quessel-proof"));
      if (signedFor.isEmpty()) {
        QVERIFY2(header.isEmpty(), qPrintable(header));
        continue;
      }
      const DemoProofVerifier::Result result = verifier.verify(method, signedFor.toLatin1(), header.toLatin1(),
                                                               QDateTime::currentSecsSinceEpoch());
      QVERIFY2(result.valid(), qPrintable(result.text() + u' ' + header));
    }
  }
}

// With the portal on https, a request for plain http to its host goes again as https before
// anything is sent, with no proof made for the plain address; the https one gets the proof.
// Other hosts, and everything with the switch off, stay as they were.
void TestMainForm::portalHttps_data() {
  QTest::addColumn<bool>("on");
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("sentTo");  // empty: sent as it is
  const QString host = QStringLiteral(QUESSEL_PORTAL_HOST);
  QTest::newRow("page") << true << "http://" + host + "/p?a=1" << "https://" + host + "/p?a=1";
  QTest::newRow("http's own port") << true << "http://" + host + ":80/p" << "https://" + host + "/p";
  QTest::newRow("another port stays") << true << "http://" + host + ":8080/p" << "https://" + host + ":8080/p";
  QTest::newRow("name in capitals") << true << "http://" + host.toUpper() + "/p" << "https://" + host + "/p";
  QTest::newRow("name with a final dot") << true << "http://" + host + "./p" << "https://" + host + "./p";
  QTest::newRow("web socket") << true << "ws://" + host + "/live" << "wss://" + host + "/live";
  QTest::newRow("already https") << true << "https://" + host + "/p" << "";
  QTest::newRow("a sub-domain is another host") << true << "http://www." + host + "/p" << "";
  QTest::newRow("another host") << true << "http://" QUESSEL_SEARCH_HOST "/s" << "";
  QTest::newRow("off") << false << "http://" + host + "/p" << "";
}
void TestMainForm::portalHttps() {
  QFETCH(bool, on);
  QFETCH(QString, url);
  QFETCH(QString, sentTo);
  const QByteArray key(32, 'q');
  auto proof = std::make_shared<const TKioskProof>(key, QStringLiteral("unit"), QStringLiteral(QUESSEL_PORTAL_HOST),
                                                   QStringList(), TLockdownOptions());
  auto form = std::make_unique<TMainForm>(nullptr, TLockdownOptions(), proof, on);
  QCOMPARE(QUrl(form->crm->DefaultUrl()).scheme(), on ? QStringLiteral("https") : QStringLiteral("http"));
  CefRefPtr<CefClient> client = form->crm->Handler();
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  DemoProofVerifier verifier{QStringLiteral(QUESSEL_PORTAL_HOST)};
  verifier.addKey(QStringLiteral("unit"), key);
  for (const char* method : {"GET", "POST"}) {
    for (cef_resource_type_t type : {RT_MAIN_FRAME, RT_SUB_FRAME, RT_IMAGE, RT_XHR}) {
      CefRefPtr<FakeRequest> request = new FakeRequest(url, QString::fromLatin1(method), type);
      QVERIFY(!FakeEngine::BeforeResourceLoad(client, own.get(), own->MainFrame.get(), request));
      if (sentTo.isEmpty()) {
        QVERIFY2(request->SetUrls.isEmpty(), qPrintable(request->SetUrls.join(u' ')));
        continue;
      }
      QCOMPARE(request->SetUrls, QStringList{sentTo});
      QVERIFY2(request->Headers.isEmpty(), "a proof made for the plain address");
      // The engine asks again for the address it goes to.
      CefRefPtr<FakeRequest> again = new FakeRequest(sentTo, QString::fromLatin1(method), type);
      QVERIFY(!FakeEngine::BeforeResourceLoad(client, own.get(), own->MainFrame.get(), again));
      QVERIFY(again->SetUrls.isEmpty());
      // The proof knows the name as the build spells it; a final dot is another name to it.
      if (QUrl(sentTo).scheme() != u"https" || QUrl(sentTo).host() != QLatin1String(QUESSEL_PORTAL_HOST)) continue;
      const QString header = again->Headers.value(QStringLiteral("quessel-proof"));
      const DemoProofVerifier::Result result =
          verifier.verify(method, sentTo.toLatin1(), header.toLatin1(), QDateTime::currentSecsSinceEpoch());
      QVERIFY2(result.valid(), qPrintable(result.text() + u' ' + header));
    }
  }
}
