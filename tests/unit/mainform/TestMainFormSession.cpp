// The end of an idle candidate's session: when the countdown shows and the session ends, what
// the window asks of the engine then, and input that keeps the session going.
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QStatusBar>
#include <QtTest>

#include "TestMainForm.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"
#include "kiosk/TIdleCountdown.h"
#include "ui/TMainForm.h"

namespace {

const QString kLoginUrl = QStringLiteral("http://" QUESSEL_PORTAL_HOST "/tulma/barex/Login.aspx");

// The countdown's cover over the window, when one is shown.
QWidget* Overlay(TMainForm& form) {
  QWidget* overlay = form.findChild<QWidget*>(QStringLiteral("IdleOverlay"));
  return overlay && overlay->isVisible() ? overlay : nullptr;
}

}  // namespace

void TestMainForm::idleCountdown_data() {
  QTest::addColumn<int>("idleSeconds");
  QTest::addColumn<qint64>("idleMs");  // since the last input
  QTest::addColumn<int>("phase");      // TIdleCountdown::TPhase
  QTest::addColumn<qint64>("msLeft");
  QTest::addColumn<qint64>("nextMs");
  using P = TIdleCountdown::TPhase;
  QTest::newRow("5 min, just after input") << 300 << qint64(0) << int(P::Quiet) << qint64(300000) << qint64(270000);
  QTest::newRow("5 min, countdown starts 30 s before") << 300 << qint64(270000) << int(P::Countdown) << qint64(30000) << qint64(271000);
  QTest::newRow("5 min, mid-second") << 300 << qint64(285500) << int(P::Countdown) << qint64(14500) << qint64(286000);
  QTest::newRow("5 min, last moment") << 300 << qint64(299999) << int(P::Countdown) << qint64(1) << qint64(300000);
  QTest::newRow("5 min, over") << 300 << qint64(300000) << int(P::Ended) << qint64(0) << qint64(300000);
  QTest::newRow("1 min: 30 s countdown") << 60 << qint64(29999) << int(P::Quiet) << qint64(30001) << qint64(30000);
  QTest::newRow("1 min, countdown") << 60 << qint64(30000) << int(P::Countdown) << qint64(30000) << qint64(31000);
  QTest::newRow("59 s: the last half") << 59 << qint64(29000) << int(P::Quiet) << qint64(30000) << qint64(29500);
  QTest::newRow("59 s, countdown") << 59 << qint64(29500) << int(P::Countdown) << qint64(29500) << qint64(30000);
  QTest::newRow("10 s: the last 5 s") << 10 << qint64(4999) << int(P::Quiet) << qint64(5001) << qint64(5000);
  QTest::newRow("10 s, countdown") << 10 << qint64(5000) << int(P::Countdown) << qint64(5000) << qint64(6000);
  QTest::newRow("1 s") << 1 << qint64(0) << int(P::Quiet) << qint64(1000) << qint64(500);
  QTest::newRow("1 s, countdown") << 1 << qint64(500) << int(P::Countdown) << qint64(500) << qint64(1000);
  QTest::newRow("a day, long over") << 86400 << qint64(90000000) << int(P::Ended) << qint64(0) << qint64(90000000);
}

void TestMainForm::idleCountdown() {
  QFETCH(int, idleSeconds);
  QFETCH(qint64, idleMs);
  QFETCH(int, phase);
  QFETCH(qint64, msLeft);
  QFETCH(qint64, nextMs);
  const TIdleCountdown::TState state = TIdleCountdown(idleSeconds).At(idleMs);
  QCOMPARE(int(state.Phase), phase);
  QCOMPARE(state.MsLeft, msLeft);
  QCOMPARE(state.NextMs, nextMs);
}

void TestMainForm::sessionReset_data() {
  QTest::addColumn<bool>("popups");    // two pop-ups opened, one closed again
  QTest::addColumn<bool>("devTools");  // the pane open
  QTest::newRow("the window alone") << false << false;
  QTest::newRow("pop-ups and developer tools") << true << true;
}

void TestMainForm::sessionReset() {
  QFETCH(bool, popups);
  QFETCH(bool, devTools);
  auto form = MakeForm(FakeBrowserSetup{.id = 1});
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  CefRefPtr<CefLifeSpanHandler> life = form->crm->Handler()->GetLifeSpanHandler();
  CefRefPtr<FakeBrowser> open, closed;
  if (popups) {
    open = FakeEngine::MakeBrowser({.id = 2, .isPopup = true}, form->crm->Handler());
    closed = FakeEngine::MakeBrowser({.id = 3, .isPopup = true}, form->crm->Handler());
    life->OnAfterCreated(open.get());
    life->OnAfterCreated(closed.get());
    life->OnBeforeClose(closed.get());
  }
  if (devTools) QVERIFY(form->actDevTool->Execute());
  form->StatusBar->showMessage(QStringLiteral("42%"));
  FakeEngine::ClearCalls();

  form->ResetSession();

  QStringList expected;
  if (popups) expected << "GetHost" << "CloseBrowser(1)";
  if (devTools) expected << "GetHost" << "CloseDevTools";
  expected << "GetHost" << "SetZoomLevel(0)" << "ClearBrowsingData" << "GetMainFrame" << "LoadURL(" + kLoginUrl + ")";
  QCOMPARE(Calls(), expected);
  if (popups) QVERIFY(open->Closed && !closed->Closed);
  QVERIFY(!own->Host().DevToolsOpen);
  QVERIFY(!form->DevTools->isVisible() && !form->Splitter->isVisible() && !form->actDevTool->isChecked());
  QVERIFY(form->StatusBar->currentMessage().isEmpty());
  QVERIFY(!Overlay(*form));
}

void TestMainForm::idleTimeEndsTheSession_data() {
  QTest::addColumn<QString>("input");  // during the countdown: none, key or mouse
  QTest::newRow("nobody comes") << "";
  QTest::newRow("a key during the countdown") << "key";
  QTest::newRow("a click during the countdown") << "mouse";
  QTest::newRow("nobody comes, a dialog left open") << "dialog";
}

void TestMainForm::idleTimeEndsTheSession() {
  QFETCH(QString, input);
  auto form = MakeForm(FakeBrowserSetup{.id = 1});
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  // A modal dialog's own loop, as the save dialog runs it inside an engine call: the session
  // must not be cleared before that call has returned.
  bool dialogReturned = false;
  QStringList callsWhenItReturned;
  if (input == u"dialog") {
    QTimer::singleShot(100, form.get(), [&] {
      QDialog dialog(form.get());
      dialog.exec();
      callsWhenItReturned = Calls();
      dialogReturned = true;
    });
  }
  // Two seconds: the countdown covers the last one.
  form->SetIdleReset(2);
  FakeEngine::ClearCalls();
  QElapsedTimer clock;
  clock.start();

  QVERIFY(QTest::qWaitFor([&] { return Overlay(*form) != nullptr; }, 3000));
  QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
  QVERIFY(Overlay(*form)->findChild<QLabel*>()->text().contains(QStringLiteral("1 second")));
  QVERIFY(!Calls().contains(QStringLiteral("ClearBrowsingData")));

  if (input.isEmpty() || input == u"dialog") {
    QVERIFY(QTest::qWaitFor([&] { return Calls().contains(QStringLiteral("ClearBrowsingData")); }, 3000));
    if (input == u"dialog") {
      QVERIFY(dialogReturned);
      QVERIFY2(!callsWhenItReturned.contains(QStringLiteral("ClearBrowsingData")), qPrintable(callsWhenItReturned.join(u' ')));
    }
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!Overlay(*form));
    QVERIFY(Calls().endsWith("LoadURL(" + kLoginUrl + ")"));
    // The next session's time starts with it: no second end right after.
    FakeEngine::ClearCalls();
    QTest::qWait(500);
    QVERIFY(!Calls().contains(QStringLiteral("ClearBrowsingData")));
    return;
  }
  if (input == u"key")
    QTest::keyClick(form.get(), Qt::Key_Shift);
  else
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
  QVERIFY(!Overlay(*form));
  // Past the first deadline the session is still there, until the next one comes.
  QTest::qWait(1500);
  QVERIFY(!Calls().contains(QStringLiteral("ClearBrowsingData")));
  QVERIFY(QTest::qWaitFor([&] { return Calls().contains(QStringLiteral("ClearBrowsingData")); }, 3000));
}
