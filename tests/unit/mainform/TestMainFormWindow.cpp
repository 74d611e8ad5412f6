// The window itself: creation, components, layout, closing and IsMainBrowserFrame.
#include <QActionGroup>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include "TestMainForm.h"
#include "app/TCefPump.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"
#include "ui/TMainForm.h"

namespace {

const QString kLoginUrl = QStringLiteral("http://" QUESSEL_PORTAL_HOST "/tulma/barex/Login.aspx");

void ShowRestored(TMainForm& form) {
  form.resize(864, 672);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
}

}  // namespace

void TestMainForm::creationLoadsTheLoginPage() {
  auto form = MakeForm(FakeBrowserSetup{.id = 7});
  CefRefPtr<FakeBrowser> browser = FakeEngine::CreatedBrowser();
  QVERIFY(browser);

  // The browser is created once, synchronously, then the login page goes to its main frame.
  QCOMPARE(Calls(), (QStringList{QStringLiteral("cef_browser_host_create_browser_sync()"),
                                 QStringLiteral("GetMainFrame"),
                                 QStringLiteral("LoadURL(") + kLoginUrl + u')'}));
  QCOMPARE(browser->MainFrame->Url, kLoginUrl);
  QCOMPARE(form->crm->DefaultUrl(), kLoginUrl);
  QVERIFY(form->crm->Browser().get() == browser.get());
  QCOMPARE(form->crm->BrowserId(), 7);
  QCOMPARE(Loading(*form), false);

  // A child window of the view covering its client area, with the view's handler.
  QCOMPARE(browser->Window.parent_window, static_cast<void*>(static_cast<QWidget*>(form->crm)));
  const uint32_t style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
  QCOMPARE(browser->Window.style, style);
  QCOMPARE(QRect(browser->Window.x, browser->Window.y, browser->Window.width,
                 browser->Window.height),
           form->crm->rect());
  QVERIFY(!browser->Window.window_name.size());
  QVERIFY(browser->Client.get() == form->crm->Handler().get());

  // Showing the window creates and loads nothing more (the view only looks up the browser's
  // window through its host).
  FakeEngine::ClearCalls();
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  QCOMPARE(FakeEngine::Calls(kNoise + QStringList{QStringLiteral("GetHost")}), QStringList());
  QCOMPARE(FakeEngine::Browsers().size(), size_t(1));
}

void TestMainForm::creationWithoutBrowser() {
  auto form = MakeForm(std::nullopt);
  QCOMPARE(Calls(), QStringList{QStringLiteral("cef_browser_host_create_browser_sync()")});
  QVERIFY(!form->crm->Browser());
  QCOMPARE(form->crm->BrowserId(), 0);
  QCOMPARE(Loading(*form), false);

  // The window opens normally; later loads do nothing and creation is not tried again.
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->crm->Load(QStringLiteral("http://elsewhere.example/"));
  QCOMPARE(Calls(), QStringList{QStringLiteral("cef_browser_host_create_browser_sync()")});
}

void TestMainForm::componentsAndOwnership() {
  auto form = MakeForm();
  QCOMPARE(form->windowTitle(), QStringLiteral("Quessel"));
  QCOMPARE(MainForm(), form.get());

  const QList<QObject*> components{
      form->crm, form->DevTools, form->StatusBar, form->ActionList, form->SaveDialog,
      form->Panel1, form->SpeedButton1, form->SpeedButton2, form->SpeedButton3,
      form->SpeedButton4, form->edAddress, form->SpeedButton5, form->Splitter};
  for (QObject* component : components) {
    QVERIFY(component);
    // Owned by the window: released with it.
    QObject* owner = component->parent();
    while (owner && owner != form.get()) owner = owner->parent();
    QVERIFY2(owner == form.get(), qPrintable(component->metaObject()->className()));
  }

  // The seventeen commands, in the action list's order.
  QList<QAction*> expected;
  for (const auto& [name, action] : Commands(*form)) {
    QVERIFY2(action, qPrintable(name));
    expected.append(action);
  }
  QCOMPARE(form->ActionList->actions(), expected);
  QCOMPARE(form->ActionList->exclusionPolicy(), QActionGroup::ExclusionPolicy::None);

  // Only the five toolbar buttons are bound to commands, inside the toolbar.
  const QList<QPair<QToolButton*, TAction*>> buttons{
      {form->SpeedButton1, form->actPrev}, {form->SpeedButton2, form->actNext},
      {form->SpeedButton3, form->actHome}, {form->SpeedButton4, form->actReload},
      {form->SpeedButton5, form->actGoTo}};
  for (const auto& [button, action] : buttons) {
    QCOMPARE(button->defaultAction(), action);
    QCOMPARE(button->parentWidget(), form->Panel1);
    QCOMPARE(button->text(), action->text());
  }
  QCOMPARE(form->edAddress->parentWidget(), form->Panel1);
  QCOMPARE(form->edAddress->text(), QStringLiteral("http://" QUESSEL_SEARCH_HOST));
  QVERIFY(!form->edAddress->text().endsWith(u'/'));
  for (const auto& [name, action] : Commands(*form)) QVERIFY2(action->shortcut().isEmpty(), qPrintable(name));

  // The save dialog: saving, asks before overwriting, resizable.
  QCOMPARE(form->SaveDialog->acceptMode(), QFileDialog::AcceptSave);
  QVERIFY(!form->SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
  QVERIFY(form->SaveDialog->isSizeGripEnabled());
  QVERIFY(!form->SaveDialog->isVisible());
}

void TestMainForm::latePartsAfterTheFirstPage_data() {
  QTest::addColumn<QString>("event");
  QTest::addColumn<int>("madeWithinMs");
  QTest::newRow("the first page loads") << "load end" << int(TMainForm::kLatePartsAfterPageMs);
  QTest::newRow("the first page fails") << "load error" << int(TMainForm::kLatePartsAfterPageMs);
  QTest::newRow("a pop-up's page loads: not the window's") << "pop-up load end" << int(TMainForm::kLatePartsLatestMs);
  QTest::newRow("nothing comes") << "none" << int(TMainForm::kLatePartsLatestMs);
  QTest::newRow("the go-to command needs them") << "go to" << 0;
}
void TestMainForm::latePartsAfterTheFirstPage() {
  QFETCH(QString, event);
  QFETCH(int, madeWithinMs);
  QElapsedTimer clock;
  clock.start();
  auto form = MakeForm(FakeBrowserSetup{.id = 1}, false);
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  CefRefPtr<CefClient> client = form->crm->Handler();
  QVERIFY(!form->StatusBar && !form->Panel1 && !form->edAddress && !form->SaveDialog);

  // What they would have shown meanwhile is there once they are made.
  const QString url = QStringLiteral("http://portal.example/tulma/barex/Login.aspx");
  FakeEngine::AddressChange(client, own.get(), own->MainFrame.get(), url);
  FakeEngine::StatusMessage(client, own.get(), QStringLiteral("http://portal.example/link"));
  if (event == u"load end") {
    FakeEngine::LoadEnd(client, own.get(), own->MainFrame.get(), 200);
  } else if (event == u"load error") {
    FakeEngine::LoadError(client, own.get(), own->MainFrame.get(), ERR_CONNECTION_REFUSED, url);
  } else if (event == u"pop-up load end") {
    CefRefPtr<FakeBrowser> popup = FakeEngine::MakeBrowser({.id = 2, .isPopup = true}, client);
    FakeEngine::LoadEnd(client, popup.get(), popup->MainFrame.get(), 200);
  } else if (event == u"go to") {
    form->actGoTo->Execute();
  }
  const qint64 since = clock.elapsed();
  if (madeWithinMs > 0) {
    QVERIFY(!form->Panel1);
    QVERIFY(QTest::qWaitFor([&] { return form->Panel1 != nullptr; }, 2 * TMainForm::kLatePartsLatestMs));
    // Only the window's own page brings them forward (a coarse timer may fire 5 % early).
    if (madeWithinMs == TMainForm::kLatePartsLatestMs)
      QVERIFY2(clock.elapsed() >= TMainForm::kLatePartsLatestMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    else
      QVERIFY2(clock.elapsed() - since < TMainForm::kLatePartsLatestMs / 2, qPrintable(QString::number(clock.elapsed() - since)));
  }
  QVERIFY(form->StatusBar && form->Panel1 && form->edAddress && form->SaveDialog);
  QCOMPARE(form->edAddress->text(), url);
  QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("http://portal.example/link"));
  QCOMPARE(form->edAddress->parentWidget(), form->Panel1);
  QVERIFY(form->Panel1->isHidden() && form->StatusBar->isHidden());
  // In their places: the tool bar above the view, the status bar at the bottom.
  auto* layout = form->centralWidget()->layout();
  QCOMPARE(layout->indexOf(form->Panel1), 0);
  QCOMPARE(layout->indexOf(form->StatusBar), layout->count() - 1);
  QCOMPARE(layout->indexOf(form->crm), 1);
}

void TestMainForm::hiddenAtStart() {
  auto form = MakeForm();
  ShowRestored(*form);
  QVERIFY(form->Panel1->isHidden());
  QVERIFY(form->StatusBar->isHidden());
  QVERIFY(!form->StatusBar->isEnabled());
  QVERIFY(form->Splitter->isHidden());
  QVERIFY(form->DevTools->isHidden());
  QVERIFY(form->crm->isVisible());
  QVERIFY(!form->actDevTool->isChecked());

  // The view fills the whole client area.
  QCOMPARE(form->crm->geometry(), form->centralWidget()->rect());
  QCOMPARE(form->centralWidget()->geometry(), form->rect());
}

// Each hidden area takes no space; showing one takes its height from the view, at its edge,
// and hiding it gives the space back.
void TestMainForm::layoutGivesHiddenSpaceBack_data() {
  QTest::addColumn<bool>("devTools");
  QTest::addColumn<bool>("statusBar");
  QTest::addColumn<bool>("toolbar");
  QTest::addColumn<int>("taken");
  QTest::newRow("DevTools and splitter") << true << false << false << 203;
  QTest::newRow("status bar") << false << true << false << 19;
  QTest::newRow("toolbar") << false << false << true << 25;
  QTest::newRow("everything") << true << true << true << 247;
}
void TestMainForm::layoutGivesHiddenSpaceBack() {
  QFETCH(bool, devTools);
  QFETCH(bool, statusBar);
  QFETCH(bool, toolbar);
  QFETCH(int, taken);
  auto form = MakeForm();
  ShowRestored(*form);
  const QRect full = form->crm->geometry();
  QCOMPARE(full.height(), form->centralWidget()->height());

  auto showAreas = [&](bool on) {
    if (devTools) {
      form->DevTools->setVisible(on);
      form->Splitter->setVisible(on);
    }
    if (statusBar) form->StatusBar->setVisible(on);
    if (toolbar) form->Panel1->setVisible(on);
    QCoreApplication::processEvents();
  };

  showAreas(true);
  QTRY_COMPARE(form->crm->height(), full.height() - taken);
  QCOMPARE(form->crm->width(), full.width());

  // Top to bottom: toolbar, view, splitter, DevTools, status bar, edge to edge.
  QList<QWidget*> order;
  for (QWidget* w : {static_cast<QWidget*>(form->Panel1), static_cast<QWidget*>(form->crm),
                     static_cast<QWidget*>(form->Splitter), static_cast<QWidget*>(form->DevTools),
                     static_cast<QWidget*>(form->StatusBar)}) {
    if (w->isVisible()) order.append(w);
  }
  QCOMPARE(order.first()->y(), 0);
  for (qsizetype i = 1; i < order.size(); ++i) QCOMPARE(order[i]->y(), order[i - 1]->geometry().bottom() + 1);
  QCOMPARE(order.last()->geometry().bottom(), form->centralWidget()->height() - 1);
  if (devTools) {
    QCOMPARE(form->Splitter->height(), 3);
    QCOMPARE(form->DevTools->height(), 200);
  }
  if (statusBar) QCOMPARE(form->StatusBar->height(), 19);
  if (toolbar) QCOMPARE(form->Panel1->height(), 25);

  showAreas(false);
  QTRY_COMPARE(form->crm->geometry(), full);
}

void TestMainForm::actionsCaptionsAndInitialStates_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("toggle");
  const struct {
    const char* name;
    const char* caption;
    bool enabled;
    bool toggle;
  } rows[] = {
      {"actPrev", "<-", false, false},        {"actNext", "->", false, false},
      {"actHome", "H", true, false},          {"actReload", "R", true, false},
      {"actGoTo", ">", true, false},          {"actGetSource", "Get source", true, false},
      {"actGetText", "Get text", true, false}, {"actZoomIn", "Zoom in", true, false},
      {"actZoomOut", "Zoom out", true, false}, {"actZoomReset", "Zoom reset", true, false},
      {"actExecuteJS", "Execute JavaScript", true, false},
      {"actDom", "Hook DOM", true, false},    {"actDevTool", "Show DevTools", true, true},
      {"actDoc", "Documentation", true, false}, {"actGroup", "Google group", true, false},
      {"actFileScheme", "File Scheme", true, false}, {"actPrint", "Print", true, false},
  };
  for (const auto& row : rows) {
    QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromUtf8(row.caption)
                            << row.enabled << row.toggle;
  }
}
void TestMainForm::actionsCaptionsAndInitialStates() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(bool, enabled);
  QFETCH(bool, toggle);
  auto form = MakeForm();
  ShowRestored(*form);
  // Idle passes must not run the update rules of commands on the hidden toolbar.
  QTest::qWait(50);
  TAction* action = nullptr;
  for (const auto& [n, a] : Commands(*form)) {
    if (n == name) action = a;
  }
  QVERIFY(action);
  QCOMPARE(action->Caption(), caption);
  QCOMPARE(action->isEnabled(), enabled);
  QCOMPARE(action->AutoCheck(), toggle);
  QVERIFY(!action->isChecked());
}

void TestMainForm::captionStaysAfterTitleChange() {
  auto form = MakeForm();
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  CefRefPtr<FakeBrowser> popup = FakeEngine::MakeBrowser({.id = 2, .isPopup = true}, own->Client);
  FakeEngine::TitleChange(own->Client, own, QStringLiteral("Portal login"));
  FakeEngine::TitleChange(own->Client, popup, QStringLiteral("Pop-up"));
  FakeEngine::TitleChange(own->Client, own, QString());
  QCOMPARE(form->windowTitle(), QStringLiteral("Quessel"));
}

void TestMainForm::closingIsNeverRefused_data() {
  QTest::addColumn<bool>("loading");
  QTest::newRow("idle") << false;
  QTest::newRow("while the page loads") << true;
}
void TestMainForm::closingIsNeverRefused() {
  QFETCH(bool, loading);
  auto form = MakeForm();
  ShowRestored(*form);
  Loading(*form) = loading;

  bool CanClose = false;
  form->FormCloseQuery(form.get(), CanClose);
  QVERIFY(CanClose);

  QVERIFY(form->close());
  QVERIFY(!form->isVisible());
}

void TestMainForm::destructionOrderAndDisconnect_data() {
  QTest::addColumn<bool>("withBrowser");
  QTest::newRow("with a browser") << true;
  QTest::newRow("engine gave no browser") << false;
}
void TestMainForm::destructionOrderAndDisconnect() {
  QFETCH(bool, withBrowser);
  // No engine work before the view's handler exists; the pump runs while it lives.
  QCOMPARE(TCefPump::HandlerCount(), 0);
  QVERIFY(!TCefPump::IsTimerActive());
  auto form = withBrowser ? MakeForm() : MakeForm(std::nullopt);
  QCOMPARE(TCefPump::HandlerCount(), 1);
  QVERIFY(TCefPump::IsTimerActive());

  // What an engine may still hold after the window is gone: the client and its sub-handlers.
  CefRefPtr<CefClient> client = form->crm->Handler();
  CefRefPtr<CefLoadHandler> load = client->GetLoadHandler();
  CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler();
  CefRefPtr<CefLifeSpanHandler> lifeSpan = client->GetLifeSpanHandler();
  CefRefPtr<CefDownloadHandler> download = client->GetDownloadHandler();
  CefRefPtr<CefRequestHandler> request = client->GetRequestHandler();
  CefRefPtr<CefContextMenuHandler> menu = client->GetContextMenuHandler();
  QVERIFY(load && display && lifeSpan && download && request && menu);
  CefRefPtr<FakeBrowser> browser =
      withBrowser ? FakeEngine::CreatedBrowser() : FakeEngine::MakeBrowser({.id = 5}, client);

  FakeEngine::ClearCalls();
  form.reset();
  QCOMPARE(MainForm(), nullptr);
  if (withBrowser) {
    QCOMPARE(Calls(), (QStringList{QStringLiteral("StopLoad"), QStringLiteral("GetHost"),
                                   QStringLiteral("CloseBrowser(0)")}));
  } else {
    QCOMPARE(Calls(), QStringList());
  }
  FakeEngine::ClearCalls();

  // Disconnected: no sub-handler handed out, and the ones kept answer "not handled".
  QVERIFY(!client->GetLoadHandler() && !client->GetDisplayHandler() &&
          !client->GetLifeSpanHandler() && !client->GetDownloadHandler() &&
          !client->GetRequestHandler() && !client->GetContextMenuHandler());
  CefRefPtr<CefFrame> frame = browser->MainFrame.get();
  load->OnLoadStart(browser, frame);
  load->OnLoadEnd(browser, frame, 200);
  display->OnAddressChange(browser, frame, u"http://after.example/");
  display->OnStatusMessage(browser, u"after");
  CefRefPtr<CefClient> popupClient = client;
  CefWindowInfo windowInfo;
  CefBrowserSettings settings;
  bool noScript = false;
  QVERIFY(!lifeSpan->OnBeforePopup(browser, frame, u"http://p/", u"", CefPopupFeatures{},
                                   windowInfo, popupClient, settings, &noScript));
  CefRefPtr<FakeBeforeDownloadCallback> continued = new FakeBeforeDownloadCallback;
  download->OnBeforeDownload(browser, new FakeDownloadItem(true, 1), u"report.pdf", continued);
  QVERIFY(continued->Continued.empty());
  download->OnDownloadUpdated(browser, new FakeDownloadItem(true, 50), new FakeDownloadItemCallback);
  CefRefPtr<FakeRequest> homeRequest = new FakeRequest(QStringLiteral("http://home/a"));
  QVERIFY(!request->OnBeforeResourceLoad(browser, frame, homeRequest));
  QCOMPARE(homeRequest->Url, QStringLiteral("http://home/a"));
  QVERIFY(!request->OnCertificateError(ERR_CERT_INVALID, u"https://x/", new FakeCertificateCallback));
  CefRefPtr<FakeMenuModel> model = new FakeMenuModel(6);
  menu->OnBeforeContextMenu(browser, frame, new FakeContextMenuParams(1, 2), model);
  QCOMPARE(model->Items.size(), size_t(6));
  QVERIFY(!menu->OnContextMenuCommand(browser, frame, new FakeContextMenuParams(1, 2),
                                      TMainForm::InspectElementCommand, 0));
  QVERIFY(!client->OnProcessMessageReceived(
      browser, PID_RENDERER, new FakeProcessMessage(QStringLiteral("mouseover"), {QStringLiteral("x")})));
  QCOMPARE(Calls(), QStringList());  // nothing reached the window's handlers

  // Once the engine lets go too, the handler is gone and the pump stops.
  load = nullptr;
  display = nullptr;
  lifeSpan = nullptr;
  download = nullptr;
  request = nullptr;
  menu = nullptr;
  popupClient = nullptr;
  client = nullptr;
  browser = nullptr;
  FakeEngine::Reset();
  QCOMPARE(TCefPump::HandlerCount(), 0);
  QVERIFY(!TCefPump::IsTimerActive());
}

// browser: "own" (the window's), "popup", "popup0" (a pop-up numbered 0), "none" (empty).
// frame: "main" or "sub" of that browser (of the own one for an empty browser), or "none".
void TestMainForm::isMainBrowserFrame_data() {
  QTest::addColumn<bool>("engineGivesBrowser");
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<bool>("expected");
  QTest::newRow("own browser, main frame") << true << "own" << "main" << true;
  QTest::newRow("own browser, no frame") << true << "own" << "none" << true;
  QTest::newRow("own browser, sub-frame") << true << "own" << "sub" << false;
  QTest::newRow("pop-up, main frame") << true << "popup" << "main" << false;
  QTest::newRow("pop-up, sub-frame") << true << "popup" << "sub" << false;
  QTest::newRow("pop-up, no frame") << true << "popup" << "none" << false;
  QTest::newRow("empty browser, main frame") << true << "none" << "main" << false;
  QTest::newRow("empty browser, no frame") << true << "none" << "none" << false;
  QTest::newRow("no own browser: pop-up numbered 0, main frame") << false << "popup0" << "main" << false;
  QTest::newRow("no own browser: pop-up numbered 0, no frame") << false << "popup0" << "none" << false;
  QTest::newRow("no own browser: pop-up, main frame") << false << "popup" << "main" << false;
  QTest::newRow("no own browser: empty browser") << false << "none" << "none" << false;
}
void TestMainForm::isMainBrowserFrame() {
  QFETCH(bool, engineGivesBrowser);
  QFETCH(QString, browser);
  QFETCH(QString, frame);
  QFETCH(bool, expected);
  auto form = engineGivesBrowser ? MakeForm(FakeBrowserSetup{.id = 3}) : MakeForm(std::nullopt);
  CefRefPtr<CefClient> client = form->crm->Handler();
  CefRefPtr<FakeBrowser> own = FakeEngine::CreatedBrowser();
  CefRefPtr<FakeBrowser> popup = FakeEngine::MakeBrowser({.id = 4, .isPopup = true}, client);
  CefRefPtr<FakeBrowser> popup0 = FakeEngine::MakeBrowser({.id = 0, .isPopup = true}, client);

  CefRefPtr<FakeBrowser> b = browser == u"own"      ? own
                             : browser == u"popup"  ? popup
                             : browser == u"popup0" ? popup0
                                                    : nullptr;
  CefRefPtr<FakeBrowser> frameOwner = b ? b : (own ? own : popup);
  CefRefPtr<CefFrame> f = frame == u"main"  ? CefRefPtr<CefFrame>(frameOwner->MainFrame.get())
                          : frame == u"sub" ? CefRefPtr<CefFrame>(frameOwner->SubFrames.at(0).get())
                                            : nullptr;
  QCOMPARE(IsMainBrowserFrame(*form, b.get(), f), expected);
}
