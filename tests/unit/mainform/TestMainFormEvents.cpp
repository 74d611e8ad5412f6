// The window's handlers of the browser's events, fired through the view's client as the
// engine fires them, for the window's browser and for pop-ups.
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>

#include "TestMainForm.h"
#include "app/TCefPump.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"
#include "kiosk/TFormKeeper.h"
#include "ui/TMainForm.h"
#include "ui/TRendererRecovery.h"

namespace {

// The host that requests to "home" are sent to, taken from the build configuration so that the
// expectations follow it.
const QString kSearchHost = QStringLiteral(QUESSEL_SEARCH_HOST);

// The window with its browser (id 1) and a pop-up (id 2) reporting through the same client.
struct Scene {
  // Declared first and therefore destroyed last: the references below are released before the
  // window goes.
  std::unique_ptr<TMainForm> form;
  CefRefPtr<CefClient> client;
  CefRefPtr<FakeBrowser> own;
  CefRefPtr<FakeBrowser> popup;

  Scene() {
    form = TestMainForm::MakeForm(FakeBrowserSetup{.id = 1, .subFrames = 2});
    // The handler object of the window's view, which the test passes to the fake engine as the
    // receiver of events.
    client = form->crm->Handler();
    own = FakeEngine::CreatedBrowser();
    popup = FakeEngine::MakeBrowser({.id = 2, .subFrames = 1, .isPopup = true}, client);
    // Creating the window and the pop-up logs calls of its own. Each test starts from an empty
    // log.
    FakeEngine::ClearCalls();
  }

  CefRefPtr<FakeBrowser> Browser(const QString& which) const {
    // Any other name, such as "none", gives an empty reference, which stands for an event without
    // a browser.
    return which == u"own" ? own : which == u"popup" ? popup : nullptr;
  }
  // "main", "sub" or "none", of the browser named (of the own one for an empty browser).
  CefRefPtr<CefFrame> Frame(const QString& browser, const QString& which) const {
    CefRefPtr<FakeBrowser> b = Browser(browser);
    // An event with an empty browser still carries a real frame this way, so the rows for it test
    // the missing browser and not a missing frame.
    if (!b) b = own;
    if (which == u"main") return b->MainFrame.get();
    if (which == u"sub") return b->SubFrames.at(0).get();
    return nullptr;
  }
  QString Status() const { return form->StatusBar->currentMessage(); }
};

}  // namespace

// Where an event must be ignored, before and after are equal and chosen so that a wrong reaction
// would show: false for a start, true for an end.
void TestMainForm::loadingFollowsMainFrameOnly_data() {
  QTest::addColumn<QString>("event");  // "start" or "end"
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("before");
  QTest::addColumn<bool>("after");
  QTest::newRow("main frame starts") << "start" << "own" << "main" << 0 << false << true;
  QTest::newRow("main frame ends") << "end" << "own" << "main" << 200 << true << false;
  // The status plays no part: a load that ends with 404 or with 0 is over just like one that ends
  // with 200.
  QTest::newRow("main frame ends with an error status") << "end" << "own" << "main" << 404 << true << false;
  QTest::newRow("main frame ends without a status") << "end" << "own" << "main" << 0 << true << false;
  // The window's own browser with no frame given is treated as its main frame.
  QTest::newRow("own browser, no frame, starts") << "start" << "own" << "none" << 0 << false << true;
  QTest::newRow("sub-frame starts") << "start" << "own" << "sub" << 0 << false << false;
  QTest::newRow("sub-frame ends") << "end" << "own" << "sub" << 200 << true << true;
  // A pop-up's main frame is a main frame too, but not of the window's browser, so the loading
  // flag stays.
  QTest::newRow("pop-up main frame starts") << "start" << "popup" << "main" << 0 << false << false;
  QTest::newRow("pop-up main frame ends") << "end" << "popup" << "main" << 200 << true << true;
  QTest::newRow("pop-up sub-frame starts") << "start" << "popup" << "sub" << 0 << false << false;
  QTest::newRow("empty browser starts") << "start" << "none" << "main" << 0 << false << false;
}
void TestMainForm::loadingFollowsMainFrameOnly() {
  QFETCH(QString, event);
  QFETCH(QString, browser);
  QFETCH(QString, frame);
  QFETCH(int, status);
  QFETCH(bool, before);
  QFETCH(bool, after);
  Scene s;
  // Sets the flag directly, so that the end rows need no start event first.
  Loading(*s.form) = before;
  if (event == u"start")
    FakeEngine::LoadStart(s.client, s.Browser(browser).get(), s.Frame(browser, frame));
  else
    FakeEngine::LoadEnd(s.client, s.Browser(browser).get(), s.Frame(browser, frame), status);
  QCOMPARE(Loading(*s.form), after);
}

void TestMainForm::addressFollowsMainFrameOnly_data() {
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<bool>("follows");
  QTest::newRow("main frame") << "own" << "main" << true;
  QTest::newRow("own browser, no frame") << "own" << "none" << true;
  QTest::newRow("sub-frame") << "own" << "sub" << false;
  QTest::newRow("pop-up main frame") << "popup" << "main" << false;
  QTest::newRow("empty browser") << "none" << "main" << false;
}
void TestMainForm::addressFollowsMainFrameOnly() {
  QFETCH(QString, browser);
  QFETCH(QString, frame);
  QFETCH(bool, follows);
  Scene s;
  // Creation may already have put text in the box, so the ignored events are compared with what
  // was there and not with an empty box.
  const QString before = s.form->edAddress->text();
  // The query and its blank must appear in the box exactly as reported, with no trimming and no
  // escaping.
  const QString url = QStringLiteral("http://portal.example/tulma/barex/Page.aspx?a=1&b= 2");
  FakeEngine::AddressChange(s.client, s.Browser(browser).get(), s.Frame(browser, frame), url);
  QCOMPARE(s.form->edAddress->text(), follows ? url : before);
}

void TestMainForm::statusMessageFromEveryBrowser_data() {
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QString>("value");
  QTest::newRow("own browser") << "own" << "http://portal.example/link";
  QTest::newRow("pop-up") << "popup" << "popup link";
  QTest::newRow("empty value clears") << "own" << "";
}
void TestMainForm::statusMessageFromEveryBrowser() {
  QFETCH(QString, browser);
  QFETCH(QString, value);
  Scene s;
  // A text that no row expects, so a handler that did nothing fails in each row, including the one
  // whose empty value must clear the bar.
  s.form->StatusBar->showMessage(QStringLiteral("old"));
  FakeEngine::StatusMessage(s.client, s.Browser(browser).get(), value);
  QCOMPARE(s.Status(), value);
  QVERIFY(s.form->StatusBar->isHidden());  // the text changes, the bar stays hidden
}

void TestMainForm::downloadProgress_data() {
  QTest::addColumn<bool>("inProgress");
  QTest::addColumn<int>("percent");
  QTest::addColumn<bool>("complete");
  QTest::addColumn<bool>("canceled");
  QTest::addColumn<QString>("text");
  // Zero percent is shown as a number. The text is blank only when the download is not in
  // progress.
  QTest::newRow("0% in progress") << true << 0 << false << false << "0%";
  QTest::newRow("37% in progress") << true << 37 << false << false << "37%";
  QTest::newRow("100% in progress") << true << 100 << false << false << "100%";
  // The item still reports 100 percent here, but it is no longer in progress, so the text is
  // cleared instead of staying at "100%".
  QTest::newRow("complete") << false << 100 << true << false << "";
  QTest::newRow("cancelled") << false << 37 << false << true << "";
  QTest::newRow("not started") << false << 0 << false << false << "";
}
void TestMainForm::downloadProgress() {
  QFETCH(bool, inProgress);
  QFETCH(int, percent);
  QFETCH(bool, complete);
  QFETCH(bool, canceled);
  QFETCH(QString, text);
  Scene s;
  s.form->StatusBar->showMessage(QStringLiteral("old"));
  CefRefPtr<FakeDownloadItem> item = new FakeDownloadItem(inProgress, percent);
  // The complete and cancelled flags are set to make the item consistent. The rows that end blank
  // share inProgress being false.
  item->Complete = complete;
  item->Canceled = canceled;
  FakeEngine::DownloadUpdated(s.client, s.own.get(), item);
  QCOMPARE(s.Status(), text);
  // Pop-ups' downloads are shown alike.
  s.form->StatusBar->showMessage(QStringLiteral("old"));
  // The same item is reported again, now from the pop-up, after the text was put back to "old" so
  // that the second report must write it anew.
  FakeEngine::DownloadUpdated(s.client, s.popup.get(), item);
  QCOMPARE(s.Status(), text);
  // The log covers both reports, since it was last cleared when the scene was built. Showing
  // progress must not cancel a download.
  QVERIFY(!FakeEngine::Calls().contains(QStringLiteral("Cancel")));
}

// The save dialog proposes the program's folder; a name from the server never leads out of it.
void TestMainForm::downloadProposedInProgramFolder_data() {
  QTest::addColumn<QString>("suggested");
  QTest::addColumn<QString>("proposedName");
  QTest::newRow("plain name") << "report.pdf" << "report.pdf";
  QTest::newRow("name with blanks and dots") << "my report.v2.pdf" << "my report.v2.pdf";
  // What counts is the part after the last separator: "../../x.sh" gives "x.sh", and the steps
  // upwards are dropped.
  QTest::newRow("climbing out") << "../../x.sh" << "x.sh";
  QTest::newRow("sub-folder") << "a/b.pdf" << "b.pdf";
  QTest::newRow("absolute path") << "/etc/passwd" << "passwd";
  // A backslash separates too, although it is an ordinary character in file names on some
  // platforms.
  QTest::newRow("backslash separator") << "c\\d.txt" << "d.txt";
  // The last part is "..", which is no file name. The empty expectation stands for some other
  // plain name in the folder.
  QTest::newRow("parent folder alone") << ".." << QString();
  QTest::newRow("trailing separator") << "x/.." << QString();
}
void TestMainForm::downloadProposedInProgramFolder() {
  QFETCH(QString, suggested);
  QFETCH(QString, proposedName);
  Scene s;
  for (const QString& browser : {QStringLiteral("own"), QStringLiteral("popup")}) {
    FakeEngine::ClearCalls();
    CefRefPtr<FakeBeforeDownloadCallback> callback =
        FakeEngine::BeforeDownload(s.client, s.Browser(browser).get(), suggested);
    // The callback must be continued exactly once. Without an answer the download would wait, and
    // a second answer would be one too many.
    QCOMPARE(callback->Continued.size(), size_t(1));
    const auto& [path, showDialog] = callback->Continued.front();
    QVERIFY(showDialog);

    // The slash belongs to the prefix: without it a neighbour such as "/opt/app2/x" would also
    // start with "/opt/app".
    const QString folder = QCoreApplication::applicationDirPath() + u'/';
    QVERIFY2(path.startsWith(folder), qPrintable(path));
    const QString name = path.mid(folder.size());
    if (!proposedName.isEmpty()) {
      QCOMPARE(name, proposedName);
    } else {
      // Some plain name of the implementer's choice, in the folder itself.
      QVERIFY2(!name.isEmpty() && name != u"." && name != u"..", qPrintable(path));
    }
    // Checked for every row: a separator of either kind left in the name could still lead to
    // another folder.
    QVERIFY2(!name.contains(u'/') && !name.contains(u'\\'), qPrintable(path));
    // cleanPath resolves "." and ".." parts, so an unchanged path proves that it holds none.
    QCOMPARE(QDir::cleanPath(path), folder + name);
    // The download item is not looked at.
    QCOMPARE(FakeEngine::Calls(kNoise),
             QStringList{QStringLiteral("Continue(%1,1)").arg(path)});
  }
}

void TestMainForm::popupGetsTheWindowsClient() {
  Scene s;
  for (const QString& browser : {QStringLiteral("own"), QStringLiteral("popup")}) {
    const FakeEngine::PopupAnswer answer = FakeEngine::BeforePopup(
        s.client, s.Browser(browser).get(), s.Frame(browser, QStringLiteral("main")),
        QStringLiteral("http://portal.example/popup.aspx"));
    QVERIFY(!answer.result);  // the engine opens the pop-up itself
    // Sharing the client is what brings the pop-up's later events to the window's handlers, where
    // they are told apart by their browser.
    QVERIFY(answer.client.get() == s.client.get());
    // The pop-up keeps script access to the page that opened it.
    QVERIFY(!answer.noJavascriptAccess);
    QCOMPARE(answer.windowInfo.style, uint32_t(WS_CHILD));
  }
  QCOMPARE(Calls(), QStringList());
  // The pop-up's coming load is not the window's load, so the flag is untouched.
  QCOMPARE(Loading(*s.form), false);
}

// Requests to the host "home" go to the search host, everything else of the URL kept.
void TestMainForm::homeRequestsRewritten_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("expected");  // empty: left alone
  const QString h = kSearchHost;
  QTest::newRow("path and query") << "http://home/a/b?c=1" << "http://" + h + "/a/b?c=1";
  QTest::newRow("https") << "https://home/a/b?c=1" << "https://" + h + "/a/b?c=1";
  // Only the host part is exchanged. The port behind it and the user and password before it stay
  // in place.
  QTest::newRow("port kept") << "http://home:8080/x?y=z" << "http://" + h + ":8080/x?y=z";
  QTest::newRow("user and password kept") << "http://u:p@home/p" << "http://u:p@" + h + "/p";
  // The escapes must not be decoded on the way: %26 turned into & would split the value of q in
  // two.
  QTest::newRow("escaped path and query kept") << "http://home/a%20b/c?q=%2F%26" << "http://" + h + "/a%20b/c?q=%2F%26";
  // The host must equal "home" as a whole. This row and the next two hold it at the start or end
  // of a longer name.
  QTest::newRow("homes") << "http://homes/a/b?c=1" << "";
  QTest::newRow("home.example") << "http://home.example/a/b?c=1" << "";
  QTest::newRow("myhome") << "http://myhome/a" << "";
  QTest::newRow("home only in the path") << "http://portal.example/home/x" << "";
  // The parser gives host names in lower case, as the engine's does.
  QTest::newRow("upper case HOME") << "http://HOME/a/b?c=1" << "http://" + h + "/a/b?c=1";
  // A port above 65535 makes the address invalid, so it cannot be taken apart and is left alone
  // although its host reads "home".
  QTest::newRow("unparseable: bad port") << "http://home:99999/a" << "";
  QTest::newRow("unparseable: no scheme") << "home/a/b?c=1" << "";
  QTest::newRow("unparseable: empty") << "" << "";
}
void TestMainForm::homeRequestsRewritten() {
  QFETCH(QString, url);
  QFETCH(QString, expected);
  Scene s;
  for (const QString& browser : {QStringLiteral("own"), QStringLiteral("popup")}) {
    // A new request for each browser, because the handler changes the object and the second pass
    // would otherwise start from the rewritten address.
    CefRefPtr<FakeRequest> request = new FakeRequest(url);
    // Sent from a sub-frame on purpose: the rewriting is not limited to main frames or to the
    // window's own browser.
    const bool Result = FakeEngine::BeforeResourceLoad(
        s.client, s.Browser(browser).get(), s.Frame(browser, QStringLiteral("sub")), request);
    QVERIFY(!Result);  // the request always goes on
    if (expected.isEmpty()) {
      // Not even the same address may be set again: the setter stays uncalled when there is
      // nothing to rewrite.
      QCOMPARE(request->SetUrls, QStringList());
      QCOMPARE(request->Url, url);
    } else {
      // One call with the finished address, not several partial changes.
      QCOMPARE(request->SetUrls, QStringList{expected});
    }
  }
}

void TestMainForm::certificateErrorRefused() {
  Scene s;
  CefRefPtr<FakeCertificateCallback> callback = new FakeCertificateCallback;
  // False without an answer through the callback tells the engine to cancel the request, so the
  // page with the bad certificate is not loaded.
  QVERIFY(!FakeEngine::CertificateError(s.client, callback));
  QVERIFY(callback->Answers.empty());
  QCOMPARE(Calls(), QStringList());
}

void TestMainForm::contextMenuLosesFifthItem_data() {
  QTest::addColumn<int>("items");
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QStringList>("left");
  const QStringList six{"Item 0", "Item 1", "Item 2", "Item 3", "Item 4", "Item 5"};
  // The fifth entry has index 4, so "Item 4" goes and "Item 5" moves up behind "Item 3".
  QTest::newRow("six items") << 6 << "own" << QStringList{"Item 0", "Item 1", "Item 2", "Item 3", "Item 5"};
  QTest::newRow("five items") << 5 << "own" << six.mid(0, 4);
  QTest::newRow("pop-up, six items") << 6 << "popup" << QStringList{"Item 0", "Item 1", "Item 2", "Item 3", "Item 5"};
  // Index 4 does not exist in a menu of four, so nothing is removed. The same holds for the
  // shorter menus below.
  QTest::newRow("four items") << 4 << "own" << six.mid(0, 4);
  QTest::newRow("one item") << 1 << "own" << six.mid(0, 1);
  QTest::newRow("empty") << 0 << "own" << QStringList();
}
void TestMainForm::contextMenuLosesFifthItem() {
  QFETCH(int, items);
  QFETCH(QString, browser);
  QFETCH(QStringList, left);
  Scene s;
  CefRefPtr<FakeMenuModel> model = new FakeMenuModel(items);
  FakeEngine::BeforeContextMenu(s.client, s.Browser(browser).get(),
                                s.Frame(browser, QStringLiteral("main")), model);
  QCOMPARE(model->Labels(), left);
}

void TestMainForm::otherContextMenuCommandsLeftToEngine_data() {
  QTest::addColumn<int>("commandId");
  QTest::newRow("zero") << 0;
  QTest::newRow("an engine command") << 110;
  // A direct neighbour of the window's own command, to show that the number is compared exactly
  // and not as a range.
  QTest::newRow("one off") << TMainForm::InspectElementCommand + 1;
  QTest::newRow("negative") << -TMainForm::InspectElementCommand;
}
void TestMainForm::otherContextMenuCommandsLeftToEngine() {
  QFETCH(int, commandId);
  Scene s;
  CefRefPtr<FakeContextMenuParams> params = new FakeContextMenuParams(12, 34);
  // False hands the command back to the engine, which then carries it out.
  QVERIFY(!FakeEngine::ContextMenuCommand(s.client, s.own.get(),
                                          s.Frame(QStringLiteral("own"), QStringLiteral("main")),
                                          params, commandId));
  // An empty log also means that the clicked point was not read, since GetXCoord and GetYCoord
  // would be listed.
  QCOMPARE(Calls(), QStringList());
  QVERIFY(s.form->Splitter->isHidden());
  QVERIFY(s.form->DevTools->isHidden());
  QVERIFY(!s.form->actDevTool->isChecked());
}

// Inspect element opens the window's DevTools at the clicked point, whichever browser's menu
// it came from; the window messages it processes meanwhile never re-enter the engine.
void TestMainForm::inspectElement_data() {
  QTest::addColumn<QString>("browser");
  QTest::addColumn<bool>("insideTick");
  QTest::newRow("own browser, delivered inside a pump tick") << "own" << true;
  QTest::newRow("own browser, delivered outside a tick") << "own" << false;
  QTest::newRow("pop-up's menu") << "popup" << true;
}
void TestMainForm::inspectElement() {
  QFETCH(QString, browser);
  QFETCH(bool, insideTick);
  Scene s;
  s.form->resize(864, 672);
  s.form->show();
  // The window must be on screen, because the pane's visibility and its laid-out size are checked
  // at the end.
  QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
  FakeEngine::ClearCalls();

  // A tick that arrives while the handler processes window messages.
  bool tickArrived = false;
  bool tickBetweenCloseAndShow = false;
  // Marks "not measured". Both counters would be equal if the tick did not come, so tickArrived is
  // checked before they are compared.
  int workBefore = -1;
  int workAfter = -1;
  // Posts the tick instead of calling it, so that it runs only when somebody processes events. The
  // handler does so between closing and showing the tools.
  auto queueTick = [&] {
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          tickArrived = true;
          const QStringList calls = FakeEngine::Calls();
          // ShowDevTools is logged with its arguments, so it is searched for in the joined text.
          // CloseDevTools has none and can be compared as a whole entry.
          tickBetweenCloseAndShow = calls.contains(QStringLiteral("CloseDevTools")) &&
                                    !calls.join(u' ').contains(QStringLiteral("ShowDevTools"));
          workBefore = FakeEngine::WorkCalls();
          // The work count is taken right before and after the tick. A tick that arrives inside
          // the handler must return without doing engine work.
          TCefPump::Tick();
          workAfter = FakeEngine::WorkCalls();
        },
        Qt::QueuedConnection);
  };

  bool Result = false;
  auto fire = [&] {
    // Queued before the event is fired, so the tick is already waiting when the handler starts to
    // process messages.
    queueTick();
    CefRefPtr<FakeContextMenuParams> params = new FakeContextMenuParams(12, 34);
    Result = FakeEngine::ContextMenuCommand(s.client, s.Browser(browser).get(),
                                            s.Frame(browser, QStringLiteral("main")), params,
                                            TMainForm::InspectElementCommand);
  };
  if (insideTick) {
    bool fired = false;
    // The hook runs inside the pump's engine work, so the event arrives while that work is still
    // on the stack, the case in which a nested tick would re-enter the engine.
    FakeEngine::SetWorkHook([&] {
      if (fired) return;
      // Set before the event is fired, so that the hook cannot fire a second one however often
      // work is done.
      fired = true;
      fire();
    });
    // Keeps the event loop running until the pump does its next work and with it calls the hook,
    // for two seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
    // The hook refers to a local variable of this block and must be gone before the block ends.
    FakeEngine::SetWorkHook(nullptr);
  } else {
    fire();
  }

  QVERIFY(Result);
  // Without this the comparisons below would prove nothing, as no tick would have tried to enter.
  QVERIFY(tickArrived);
  QVERIFY(tickBetweenCloseAndShow);
  QCOMPARE(workAfter, workBefore);
  QVERIFY(FakeEngine::MaxWorkDepth() <= 1);  // never nested

  QVERIFY(s.form->Splitter->isVisible());
  QVERIFY(s.form->DevTools->isVisible());
  QVERIFY(s.form->actDevTool->isChecked());
  // The order matters: the point is read first, tools that may be open are closed, and then they
  // are opened again at that point. How often the host is fetched is left out of the comparison.
  QCOMPARE(FakeEngine::Calls(kNoise + QStringList{QStringLiteral("GetHost")}),
           (QStringList{QStringLiteral("GetXCoord"), QStringLiteral("GetYCoord"),
                        QStringLiteral("CloseDevTools"), QStringLiteral("ShowDevTools(12,34)")}));
  // The window's own browser, inside the DevTools pane.
  FakeBrowserHost& host = s.own->Host();
  QVERIFY(host.DevToolsOpen);
  QCOMPARE(host.DevToolsPoint->x, 12);
  QCOMPARE(host.DevToolsPoint->y, 34);
  // Both sides are compared as void pointers, so the pane is first converted to QWidget*. The
  // address of a base class can differ from that of the whole object.
  QCOMPARE(host.DevToolsWindow.parent_window,
           static_cast<void*>(static_cast<QWidget*>(s.form->DevTools)));
  QVERIFY(host.DevToolsWindow.window_name == u"DevTools");
  // Even when the command came from the pop-up's menu, the tools open for the window's own
  // browser.
  QVERIFY(!s.popup->Host().DevToolsOpen);
  // Laid out before the tools open: the pane has its place already.
  QCOMPARE(host.DevToolsWindow.height, 200);
  // The width handed to the engine equals the pane's final width, so the layout was done before
  // the tools were opened and not after.
  QCOMPARE(host.DevToolsWindow.width, s.form->DevTools->width());
}

void TestMainForm::processMessages_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QVariantList>("arguments");
  QTest::addColumn<QString>("browser");
  QTest::addColumn<bool>("handled");
  QTest::addColumn<QString>("status");
  QTest::newRow("mouseover abc") << "mouseover" << QVariantList{"abc"} << "own" << true << "abc";
  QTest::newRow("mouseover from a pop-up") << "mouseover" << QVariantList{"abc"} << "popup" << true << "abc";
  // Further arguments are ignored: "a" is shown and "b" has no effect.
  QTest::newRow("mouseover, first argument only") << "mouseover" << QVariantList{"a", "b"} << "own" << true << "a";
  // The message still counts as handled and clears the status text. An argument that is no string,
  // as in the next row, has the same result.
  QTest::newRow("mouseover without argument") << "mouseover" << QVariantList{} << "own" << true << "";
  QTest::newRow("mouseover with a number") << "mouseover" << QVariantList{42} << "own" << true << "";
  QTest::newRow("mouseover with an empty string") << "mouseover" << QVariantList{""} << "own" << true << "";
  // A message the window does not know is reported as not handled and leaves the text "old" in
  // place.
  QTest::newRow("other name") << "visitdom" << QVariantList{"abc"} << "own" << false << "old";
  QTest::newRow("name differs in case") << "MouseOver" << QVariantList{"abc"} << "own" << false << "old";
  QTest::newRow("empty name") << "" << QVariantList{"abc"} << "own" << false << "old";
}
void TestMainForm::processMessages() {
  QFETCH(QString, name);
  QFETCH(QVariantList, arguments);
  QFETCH(QString, browser);
  QFETCH(bool, handled);
  QFETCH(QString, status);
  Scene s;
  s.form->StatusBar->showMessage(QStringLiteral("old"));
  CefRefPtr<FakeProcessMessage> message = new FakeProcessMessage(name, arguments);
  QCOMPARE(FakeEngine::ProcessMessageReceived(s.client, s.Browser(browser).get(), message), handled);
  QCOMPARE(s.Status(), status);
}

// The window's page comes back by itself, and so does a pop-up's; other browsers and the
// window's state are left alone.
void TestMainForm::renderProcessEnds_data() {
  QTest::addColumn<QString>("browser");
  QTest::addColumn<int>("status");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("own page killed") << "own" << int(TS_PROCESS_WAS_KILLED) << QStringList{"Reload"};
  QTest::newRow("own page crashed") << "own" << int(TS_PROCESS_CRASHED) << QStringList{"Reload"};
  QTest::newRow("own page out of memory") << "own" << int(TS_PROCESS_OOM) << QStringList{"Reload"};
  QTest::newRow("own page, abnormal end") << "own" << int(TS_ABNORMAL_TERMINATION) << QStringList{"Reload"};
  QTest::newRow("pop-up killed") << "popup" << int(TS_PROCESS_WAS_KILLED) << QStringList{"Reload"};
  QTest::newRow("pop-up crashed") << "popup" << int(TS_PROCESS_CRASHED) << QStringList{"Reload"};
  QTest::newRow("no browser") << "none" << int(TS_PROCESS_CRASHED) << QStringList{};
}
void TestMainForm::renderProcessEnds() {
  QFETCH(QString, browser);
  QFETCH(int, status);
  QFETCH(QStringList, calls);
  Scene s;
  s.form->edAddress->setText(QStringLiteral("kept"));
  FakeEngine::RenderProcessTerminated(s.client, s.Browser(browser).get(),
                                      cef_termination_status_t(status));
  QCoreApplication::processEvents();
  QCOMPARE(Calls(), calls);
  QCOMPARE(s.form->edAddress->text(), QStringLiteral("kept"));
  QCOMPARE(s.Status(), QString());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Ends that keep coming: twice the page again at once, then the login page, not sooner than
// the pause after the previous try.
void TestMainForm::repeatedEndsFallBackToTheLoginPage() {
  Scene s;
  for (int end = 1; end <= 2; ++end) {
    FakeEngine::RenderProcessTerminated(s.client, s.own.get(), TS_PROCESS_WAS_KILLED);
    QCoreApplication::processEvents();
    // One reload for each end. The log is cleared afterwards so that the second round is judged
    // alone.
    QCOMPARE(Calls(), QStringList{"Reload"});
    FakeEngine::ClearCalls();
  }
  FakeEngine::RenderProcessTerminated(s.client, s.own.get(), TS_PROCESS_WAS_KILLED);
  QCoreApplication::processEvents();
  // The third end starts nothing at once. It starts the recovery timer, which is checked next.
  QCOMPARE(Calls(), QStringList());
  QVERIFY(s.form->FRecoveryTimer->isActive());
  // The pause is 10 seconds from the previous try, less the time since then. The ends come right
  // after each other here, so the interval is just below 10000, and 9000 leaves a second for a
  // slow machine.
  QVERIFY2(s.form->FRecoveryTimer->interval() > 9000,
           qPrintable(QString::number(s.form->FRecoveryTimer->interval())));
  // When the pause is over, the login page.
  s.form->FRecoveryTimer->stop();
  // Called directly in place of the timer, which spares the test the wait of nearly ten seconds.
  s.form->RecoverPage();
  const QStringList expected{QStringLiteral("GetMainFrame"),
                            QStringLiteral("LoadURL(http://" QUESSEL_PORTAL_HOST "/tulma/barex/Login.aspx)")};
  QCOMPARE(Calls(), expected);
}

// A pop-up that cannot come back closes: its page was a form's answer, or its ends keep coming.
void TestMainForm::popupThatCannotComeBackCloses_data() {
  QTest::addColumn<bool>("formAnswer");
  QTest::addColumn<QStringList>("calls");  // after each end
  QTest::newRow("a form's answer") << true << QStringList{"GetHost | CloseBrowser(1)"};
  QTest::newRow("ends that keep coming")
      << false << QStringList{"Reload", "Reload", "GetHost | CloseBrowser(1)"};
}
void TestMainForm::popupThatCannotComeBackCloses() {
  QFETCH(bool, formAnswer);
  QFETCH(QStringList, calls);
  Scene s;
  s.popup->FormAnswer = formAnswer;
  for (const QString& expected : calls) {
    FakeEngine::RenderProcessTerminated(s.client, s.popup.get(), TS_PROCESS_WAS_KILLED);
    QCoreApplication::processEvents();
    QCOMPARE(Calls().join(QStringLiteral(" | ")), expected);
    FakeEngine::ClearCalls();
  }
  QVERIFY(!s.own->Closed);
}

// What was typed into a page goes back into it once the page has come back after its
// renderer died: into the same browser, at the same address, only the latest state, never after
// the session's end. Steps: "keep URL STATE" (the page sends its fields), "crash", "start",
// "end URL STATUS" (its main frame), "reset" (the session ends), each for the row's browser
// unless "other:" comes first.
void TestMainForm::typedFieldsComeBack_data() {
  const QString a = QStringLiteral("http://portal.example/tulma/barex/Login.aspx");
  const QString b = QStringLiteral("http://portal.example/other.aspx");
  QTest::addColumn<QString>("browser");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("restored");  // the state sent back; empty for none
  const QStringList back{"keep " + a + " [1]", "crash", "start", "end " + a + " 200"};
  QTest::newRow("window's page") << "own" << back << "[1]";
  QTest::newRow("pop-up's page") << "popup" << back << "[1]";
  QTest::newRow("the latest state")
      << "own" << QStringList{"keep " + a + " [1]", "keep " + a + " [2]", "crash", "start", "end " + a + " 200"}
      << "[2]";
  QTest::newRow("another address gets nothing")
      << "own" << QStringList{"keep " + a + " [1]", "crash", "start", "end " + b + " 200"} << "";
  QTest::newRow("the next load of that address gets nothing either")
      << "own" << QStringList{"keep " + a + " [1]", "crash", "start", "end " + b + " 200", "start", "end " + a + " 200"}
      << "";
  QTest::newRow("a new page drops what the one before held")
      << "own" << QStringList{"keep " + a + " [1]", "start", "end " + a + " 200", "crash", "start", "end " + a + " 200"}
      << "";
  QTest::newRow("a load that brought nothing leaves it waiting")
      << "own" << QStringList{"keep " + a + " [1]", "crash", "end " + a + " 0", "start", "end " + a + " 200"} << "[1]";
  QTest::newRow("nothing typed, nothing sent")
      << "own" << QStringList{"crash", "start", "end " + a + " 200"} << "";
  QTest::newRow("another browser's state stays its own")
      << "own" << QStringList{"other:keep " + a + " [1]", "crash", "start", "end " + a + " 200"} << "";
  QTest::newRow("the session's end drops it, waiting or not")
      << "own" << QStringList{"keep " + a + " [1]", "crash", "reset", "start", "end " + a + " 200"} << "";
  QTest::newRow("too large a state is not kept")
      << "own" << QStringList{"keep " + a + " " + QString(TFormKeeper::kMaxFieldsChars + 1, u'x'), "crash", "start", "end " + a + " 200"}
      << "";
}
void TestMainForm::typedFieldsComeBack() {
  QFETCH(QString, browser);
  QFETCH(QStringList, steps);
  QFETCH(QString, restored);
  Scene s;
  for (QString step : steps) {
    CefRefPtr<FakeBrowser> target = s.Browser(browser);
    if (step.startsWith(u"other:")) {
      target = browser == u"own" ? s.popup : s.own;
      step = step.mid(6);
    }
    const QStringList words = step.split(u' ');
    if (words[0] == u"keep") {
      CefRefPtr<FakeProcessMessage> message = new FakeProcessMessage(QStringLiteral("formfields"), {words[1], words[2]});
      QVERIFY(FakeEngine::ProcessMessageReceived(s.client, target.get(), message));
    } else if (words[0] == u"crash") {
      FakeEngine::RenderProcessTerminated(s.client, target.get(), TS_PROCESS_WAS_KILLED);
    } else if (words[0] == u"reset") {
      s.form->ResetSession();
    } else if (words[0] == u"start") {
      FakeEngine::LoadStart(s.client, target.get(), target->MainFrame.get());
    } else {
      target->MainFrame->Url = words[1];
      FakeEngine::LoadEnd(s.client, target.get(), target->MainFrame.get(), words[2].toInt());
    }
    QCoreApplication::processEvents();
  }
  QStringList sent;
  for (const CefRefPtr<FakeBrowser>& b : {s.own, s.popup}) {
    for (const CefRefPtr<CefProcessMessage>& m : b->SentMessages) {
      if (m->GetName() != u"restorefields") continue;
      CefRefPtr<CefListValue> arguments = m->GetArgumentList();
      QCOMPARE(b.get(), s.Browser(browser).get());
      QCOMPARE(QString::fromStdU16String(arguments->GetString(0)), b->MainFrame->Url);
      sent << QString::fromStdU16String(arguments->GetString(1));
    }
  }
  QCOMPARE(sent, restored.isEmpty() ? QStringList() : QStringList{restored});
}

void TestMainForm::recoveryPlan_data() {
  using Step = TRendererRecovery::TStep;
  QTest::addColumn<QList<qint64>>("ends");  // times of the ends, ms
  QTest::addColumn<int>("step");            // of the last end
  QTest::addColumn<qint64>("delay");
  // The times are relative to one another, so a first end at 5000 is treated like one at 0: reload
  // without delay.
  QTest::newRow("first end") << QList<qint64>{5000} << int(Step::Reload) << qint64(0);
  QTest::newRow("second end") << QList<qint64>{0, 1000} << int(Step::Reload) << qint64(0);
  // The second try was made at 1000 and the pause is 10000, so the next may start at 11000. At
  // 2000 that leaves 9000.
  QTest::newRow("third end within a minute waits out the pause")
      << QList<qint64>{0, 1000, 2000} << int(Step::LoadLoginPage) << qint64(9000);
  // Three ends within a minute still mean the login page, but 1000 + 10000 = 11000 is long past at
  // 30000, so there is no delay.
  QTest::newRow("third end long after the last try")
      << QList<qint64>{0, 1000, 30000} << int(Step::LoadLoginPage) << qint64(0);
  // The third end's try was planned for 2000 + 9000 = 11000. The pause counts from that try and
  // not from the end itself: 11000 + 10000 - 11500 = 9500.
  QTest::newRow("fourth end right after the third's try")
      << QList<qint64>{0, 1000, 2000, 11500} << int(Step::LoadLoginPage) << qint64(9500);
  // At 80000 the end at 0 is more than a minute old and no longer counts. With 40000 and 80000
  // there are two, so the page is reloaded.
  QTest::newRow("ends spread over more than a minute")
      << QList<qint64>{0, 40000, 80000} << int(Step::Reload) << qint64(0);
  // At 200000 the earlier three have all dropped out, and the count starts again at one.
  QTest::newRow("old ends forgotten")
      << QList<qint64>{0, 1000, 2000, 200000} << int(Step::Reload) << qint64(0);
}
void TestMainForm::recoveryPlan() {
  QFETCH(QList<qint64>, ends);
  QFETCH(int, step);
  QFETCH(qint64, delay);
  TRendererRecovery recovery;
  TRendererRecovery::TPlan plan{};
  // Every end goes into the same object, since each plan depends on the ends and tries before it.
  // Only the last plan is compared.
  for (const qint64 at : ends) plan = recovery.Ended(at);
  QCOMPARE(int(plan.Step), step);
  QCOMPARE(plan.DelayMs, delay);
}

// The view and the window live on the main thread; an event from elsewhere does not reach them.
void TestMainForm::eventsOffTheMainThreadAreRefused() {
  Scene s;
  s.form->edAddress->setText(QStringLiteral("kept"));
  CefRefPtr<FakeRequest> request = new FakeRequest(QStringLiteral("http://home/x"));
  // The thread works with references to local variables, which stay valid because it is joined
  // before they go out of scope.
  std::thread elsewhere([&] {
    FakeEngine::AddressChange(s.client, s.own.get(), s.own->MainFrame.get(),
                              QStringLiteral("http://elsewhere.example/"));
    FakeEngine::BeforeResourceLoad(s.client, s.own.get(), s.own->MainFrame.get(), request);
  });
  // Waiting here also ensures that both events are over before the main thread reads the box and
  // the request.
  elsewhere.join();
  QCOMPARE(s.form->edAddress->text(), QStringLiteral("kept"));
  QCOMPARE(request->Url, QStringLiteral("http://home/x"));
  // The same events on the main thread arrive.
  FakeEngine::AddressChange(s.client, s.own.get(), s.own->MainFrame.get(),
                            QStringLiteral("http://portal.example/"));
  // The same request object is used again. It was left unchanged above, so its host is still
  // "home" and now gets rewritten.
  FakeEngine::BeforeResourceLoad(s.client, s.own.get(), s.own->MainFrame.get(), request);
  QCOMPARE(s.form->edAddress->text(), QStringLiteral("http://portal.example/"));
  QCOMPARE(request->Url, "http://" + kSearchHost + "/x");
}
