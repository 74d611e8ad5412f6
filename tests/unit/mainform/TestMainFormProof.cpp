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
