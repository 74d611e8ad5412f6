// The seventeen commands and the address box, run as the action framework runs them.
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "TestMainForm.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"
#include "ui/TMainForm.h"

namespace {

// The address that the actHome row expects. The host comes from the build configuration and is
// joined to the path at compile time.
const QString kLoginUrl = QStringLiteral("http://" QUESSEL_PORTAL_HOST "/tulma/barex/Login.aspx");
// Blanks at both ends and in the middle, so that a command which trimmed or escaped the typed text
// would log a different LoadURL argument.
const QString kTyped = QStringLiteral("  example.org/x y  ");

// Searches the action list by field name. An unknown name gives nullptr, which is why callers
// verify the result before they run it.
TAction* Command(TMainForm& form, const QString& name) {
  for (const auto& [n, action] : Commands(form)) {
    if (n == name) return action;
  }
  return nullptr;
}

// Runs a real event loop, which goes idle between events (QTest's waits never block).
void RunEventLoop(int ms) {
  QEventLoop loop;
  // The timer can fire only once exec() is running. A quit() called before exec() would have no
  // effect, and the loop would then not end.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

// With a browser (history both ways, zoom level 1.5, not loading): each command's engine
// operations, in order, with their values; the update rule runs first where there is one.
void TestMainForm::commandsWithBrowser_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("calls");
  const QStringList mainFrame{QStringLiteral("GetMainFrame")};
  // CanGoBack comes from the update rule that Execute runs first, GoBack from the command itself.
  // The actNext row has the same two parts.
  QTest::newRow("actPrev") << "actPrev" << QStringList{"CanGoBack", "GoBack"};
  QTest::newRow("actNext") << "actNext" << QStringList{"CanGoForward", "GoForward"};
  QTest::newRow("actHome") << "actHome" << mainFrame + QStringList{"LoadURL(" + kLoginUrl + ")"};
  // Reload has an update rule too, but it asks the engine nothing, so the list holds the operation
  // alone. With loading false the operation is Reload, not StopLoad.
  QTest::newRow("actReload") << "actReload" << QStringList{"Reload"};
  QTest::newRow("actGoTo") << "actGoTo" << mainFrame + QStringList{"LoadURL(" + kTyped + ")"};
  QTest::newRow("actGetSource") << "actGetSource" << mainFrame + QStringList{"GetSource"};
  QTest::newRow("actGetText") << "actGetText" << mainFrame + QStringList{"GetText"};
  // One step is 0.5, added to the level just read from the host: 1.5 + 0.5 = 2. The next row
  // subtracts it: 1.5 - 0.5 = 1.
  QTest::newRow("actZoomIn") << "actZoomIn" << QStringList{"GetHost", "GetZoomLevel", "SetZoomLevel(2)"};
  QTest::newRow("actZoomOut") << "actZoomOut" << QStringList{"GetHost", "GetZoomLevel", "SetZoomLevel(1)"};
  // Reset writes 0 without reading the level first, so GetZoomLevel is missing here.
  QTest::newRow("actZoomReset") << "actZoomReset" << QStringList{"GetHost", "SetZoomLevel(0)"};
  // The logged arguments are the script, the address it is reported under and its first line
  // number.
  QTest::newRow("actExecuteJS") << "actExecuteJS" << mainFrame + QStringList{"ExecuteJavaScript(alert('JavaScript execute works!');,about:blank,0)"};
  // The message is created first and then sent through the browser, so no GetMainFrame appears.
  // Target 1 is the renderer process.
  QTest::newRow("actDom") << "actDom" << QStringList{"cef_process_message_create(visitdom)", "SendProcessMessage(1,visitdom)"};
  QTest::newRow("actDevTool") << "actDevTool" << QStringList{"GetHost", "ShowDevTools()"};
  QTest::newRow("actDoc") << "actDoc" << mainFrame + QStringList{"LoadURL(" QUESSEL_DOC_URL ")"};
  QTest::newRow("actGroup") << "actGroup" << mainFrame + QStringList{"LoadURL(" QUESSEL_GROUP_URL ")"};
  QTest::newRow("actFileScheme") << "actFileScheme" << mainFrame + QStringList{"LoadURL(local://c/)"};
  QTest::newRow("actPrint") << "actPrint" << QStringList{"GetHost", "Print"};
}
void TestMainForm::commandsWithBrowser() {
  QFETCH(QString, name);
  QFETCH(QStringList, calls);
  auto form = MakeForm(FakeBrowserSetup{.canGoBack = true, .canGoForward = true, .zoomLevel = 1.5});
  // History in both directions makes the update rules enable actPrev and actNext. Otherwise
  // Execute would stop after the question and the second call of those rows would be missing.
  form->edAddress->setText(kTyped);
  TAction* action = Command(*form, name);
  QVERIFY(action);
  // Creating the window already loads a page. Clearing here leaves only what the command does in
  // the log.
  FakeEngine::ClearCalls();
  QVERIFY(action->Execute());
  QCOMPARE(Calls(), calls);

  CefRefPtr<FakeBrowser> browser = FakeEngine::CreatedBrowser();
  if (name == u"actDom") {
    // A new message without arguments, to the renderer.
    QCOMPARE(browser->SentMessages.size(), size_t(1));
    QCOMPARE(browser->SentMessages[0]->GetArgumentList()->GetSize(), size_t(0));
  }
}

// Without a browser the guarded commands make no engine call, and the others neither make one
// nor fail.
void TestMainForm::commandsWithoutBrowser_data() {
  // The name is the only column because the expectation is the same for every row: an empty call
  // log.
  QTest::addColumn<QString>("name");
  for (const char* name : {"actPrev", "actNext", "actHome", "actReload", "actGoTo",
                           "actGetSource", "actGetText", "actZoomIn", "actZoomOut",
                           "actZoomReset", "actExecuteJS", "actDom", "actDevTool", "actDoc",
                           "actGroup", "actFileScheme", "actPrint"})
    QTest::newRow(name) << QString::fromLatin1(name);
}
void TestMainForm::commandsWithoutBrowser() {
  QFETCH(QString, name);
  auto form = MakeForm(std::nullopt);
  FakeEngine::ClearCalls();
  TAction* action = Command(*form, name);
  QVERIFY(action);
  // The result is left unchecked because it differs by command: a command that its update rule
  // disables reports false, while one without such a rule may still run.
  action->Execute();
  QCOMPARE(Calls(), QStringList());
}

// A browser whose host is gone: the commands that need it ask for it and do nothing more.
void TestMainForm::commandsWithoutHost_data() {
  QTest::addColumn<QString>("name");
  // These are the commands whose lists in commandsWithBrowser_data start with GetHost. The others
  // work through the browser or its main frame.
  for (const char* name : {"actZoomIn", "actZoomOut", "actZoomReset", "actDevTool", "actPrint"})
    QTest::newRow(name) << QString::fromLatin1(name);
}
void TestMainForm::commandsWithoutHost() {
  QFETCH(QString, name);
  auto form = MakeForm();
  // Set after creation, so the window is built with a working host and loses it only before the
  // command runs.
  FakeEngine::CreatedBrowser()->HostGone = true;
  TAction* action = Command(*form, name);
  QVERIFY(action);
  FakeEngine::ClearCalls();
  // Execute still reports true: the command ran and ended by itself when it got no host. A missing
  // host does not disable it.
  QVERIFY(action->Execute());
  QCOMPARE(Calls(), QStringList{"GetHost"});
}

// Each row gives the state of browser and window, then what the reload command must show and do.
// Back and forward stay false in the rows without a browser, since no setup is made there to carry
// them.
void TestMainForm::updateRules_data() {
  QTest::addColumn<bool>("browser");
  QTest::addColumn<bool>("back");
  QTest::addColumn<bool>("forward");
  QTest::addColumn<bool>("loading");
  QTest::addColumn<QString>("reloadCaption");
  QTest::addColumn<QStringList>("reloadCalls");
  QTest::newRow("no history, idle") << true << false << false << false << "R" << QStringList{"Reload"};
  // While a page loads, the reload command turns into stop: its caption becomes X and running it
  // calls StopLoad.
  QTest::newRow("back only, loading") << true << true << false << true << "X" << QStringList{"StopLoad"};
  QTest::newRow("forward only, idle") << true << false << true << false << "R" << QStringList{"Reload"};
  QTest::newRow("both, loading") << true << true << true << true << "X" << QStringList{"StopLoad"};
  QTest::newRow("no browser, idle") << false << false << false << false << "R" << QStringList{};
  // The caption follows the loading state even without a browser, but the command is disabled and
  // running it reaches no engine call.
  QTest::newRow("no browser, loading") << false << false << false << true << "X" << QStringList{};
}
void TestMainForm::updateRules() {
  QFETCH(bool, browser);
  QFETCH(bool, back);
  QFETCH(bool, forward);
  QFETCH(bool, loading);
  QFETCH(QString, reloadCaption);
  QFETCH(QStringList, reloadCalls);
  auto form = browser ? MakeForm(FakeBrowserSetup{.canGoBack = back, .canGoForward = forward})
                      : MakeForm(std::nullopt);
  // Writes the window's own flag directly, with no load event, so the flag and the fake engine's
  // state are independent here.
  Loading(*form) = loading;
  // Start from the opposite of the expected states, so that each rule must set them.
  form->actPrev->setEnabled(!back);
  form->actNext->setEnabled(!forward);
  form->actHome->setEnabled(!browser);
  form->actReload->setEnabled(!browser);
  // Neither of the two captions the rule can set, so a rule that left the caption alone would fail
  // in every row.
  form->actReload->SetCaption(QStringLiteral("?"));
  FakeEngine::ClearCalls();

  // Update runs the rule without the command, which lets the enabled states and captions be
  // checked before anything is executed.
  for (TAction* action : {form->actPrev, form->actNext, form->actHome, form->actReload})
    QVERIFY(action->Update());
  QCOMPARE(form->actPrev->isEnabled(), back);
  QCOMPARE(form->actNext->isEnabled(), forward);
  QCOMPARE(form->actHome->isEnabled(), browser);
  QCOMPARE(form->actReload->isEnabled(), browser);
  QCOMPARE(form->actReload->Caption(), reloadCaption);
  // Only the history rules question the engine. Home and reload decide from whether there is a
  // browser and from the loading flag.
  QCOMPARE(Calls(), (browser ? QStringList{"CanGoBack", "CanGoForward"} : QStringList{}));

  // Running: a disabled command does nothing; reload stops or reloads by the window's state.
  for (TAction* action : {form->actPrev, form->actNext}) {
    FakeEngine::ClearCalls();
    // Execute runs the update rule again, so an enabled command logs the question and the
    // operation, and a disabled one the question alone. In the row "back only, loading", actPrev
    // logs CanGoBack and GoBack (2) and actNext logs CanGoForward (1). Without a browser neither
    // logs anything.
    const bool ran = action->Execute();
    QCOMPARE(ran, action == form->actPrev ? back : forward);
    QCOMPARE(Calls().size(), browser ? (ran ? 2 : 1) : 0);
  }
  FakeEngine::ClearCalls();
  // The result is not checked, because without a browser the command is disabled and the empty
  // call list already shows that.
  form->actReload->Execute();
  QCOMPARE(Calls(), reloadCalls);
  // The engine is not asked whether it loads.
  QVERIFY(!FakeEngine::Calls().contains(QStringLiteral("IsLoading")));
}

// Update rules run at idle only for commands shown on visible controls; a toolbar button runs
// its command like any other run.
void TestMainForm::idleUpdatesFollowVisibleToolbar() {
  // History backwards only, so that after an idle update actPrev and actNext must differ. That
  // tells a rule that ran from a blanket enabling.
  auto form = MakeForm(FakeBrowserSetup{.canGoBack = true});
  form->resize(864, 672);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  FakeEngine::ClearCalls();
  RunEventLoop(100);
  // The toolbar panel is still hidden, so no visible control shows the command and its rule has
  // not run: it keeps its disabled start state although the browser could go back.
  QVERIFY(!form->actPrev->isEnabled());
  QVERIFY(!FakeEngine::Calls().contains(QStringLiteral("CanGoBack")));

  // Showing the panel makes its buttons visible, and with them the commands they show. The next
  // idle moments then run the rules.
  form->Panel1->show();
  RunEventLoop(100);
  QVERIFY(form->actPrev->isEnabled());
  QVERIFY(form->SpeedButton1->isEnabled());
  QVERIFY(!form->actNext->isEnabled());
  QCOMPARE(form->SpeedButton4->text(), QStringLiteral("R"));
  // No event announces this change. The button's caption turns to X only because the rule runs
  // again at the next idle time.
  Loading(*form) = true;
  RunEventLoop(100);
  QCOMPARE(form->SpeedButton4->text(), QStringLiteral("X"));

  FakeEngine::ClearCalls();
  QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
  // Idle updates may add CanGoBack to the log around the click. The pattern keeps names that begin
  // with Go, so GoBack stays and CanGoBack drops out.
  QCOMPARE(Calls().filter(QRegularExpression(QStringLiteral("^Go"))), QStringList{QStringLiteral("GoBack")});
  FakeEngine::ClearCalls();
  QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
  // The loading flag is still true from above, so the click must stop the load. The pattern would
  // also let a wrong Reload through to the comparison.
  QCOMPARE(Calls().filter(QRegularExpression(QStringLiteral("^(StopLoad|Reload)"))),
           QStringList{QStringLiteral("StopLoad")});
}

void TestMainForm::zoomSteps_data() {
  QTest::addColumn<double>("start");
  QTest::addColumn<QString>("steps");  // + in, - out, 0 reset
  QTest::addColumn<double>("level");
  QTest::newRow("two zoom-ins") << 0.0 << "++" << 1.0;
  QTest::newRow("one zoom-out") << 0.0 << "-" << -0.5;
  // Ten steps of 0.5 down from 0 give -5. The window sets no bound of its own in either direction.
  QTest::newRow("ten zoom-outs, no limit") << 0.0 << "----------" << -5.0;
  QTest::newRow("twenty zoom-ins, no limit") << 0.0 << "++++++++++++++++++++" << 10.0;
  // 0.3 + 0.5 = 0.8: the step is added to the present level as it is, which is not moved to a
  // multiple of 0.5 first.
  QTest::newRow("no rounding") << 0.3 << "+" << 0.8;
  QTest::newRow("reset from anywhere") << 3.7 << "0" << 0.0;
  QTest::newRow("in, out, reset") << 0.0 << "+-+0" << 0.0;
}
void TestMainForm::zoomSteps() {
  QFETCH(double, start);
  QFETCH(QString, steps);
  QFETCH(double, level);
  auto form = MakeForm(FakeBrowserSetup{.zoomLevel = start});
  // Each run reads the level back from the host before changing it, so the steps add up in the
  // fake browser and not in the window.
  for (QChar step : steps) {
    // Any character other than + and - counts as a reset.
    TAction* action = step == u'+' ? form->actZoomIn : step == u'-' ? form->actZoomOut
                                                                    : form->actZoomReset;
    QVERIFY(action->Execute());
  }
  QCOMPARE(FakeEngine::CreatedBrowser()->ZoomLevel, level);
}

// The afterInspect rows open the pane through the context menu instead of the command, to show
// that both ways share one state and the command can close what the menu opened.
void TestMainForm::devToolsToggle_data() {
  QTest::addColumn<bool>("browser");
  QTest::addColumn<bool>("afterInspect");
  QTest::newRow("with a browser") << true << false;
  QTest::newRow("without a browser") << false << false;
  QTest::newRow("after inspect element") << true << true;
}
void TestMainForm::devToolsToggle() {
  QFETCH(bool, browser);
  QFETCH(bool, afterInspect);
  auto form = browser ? MakeForm() : MakeForm(std::nullopt);
  form->resize(864, 672);
  form->show();
  // isVisible() is false for a child of a hidden window, so the window must be on screen before
  // the pane and the splitter can be checked.
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  const QStringList noise = kNoise + QStringList{QStringLiteral("GetHost")};

  // Action, pane and splitter must agree after every toggle. A failing QCOMPARE leaves just this
  // lambda: the failure is recorded and the test function carries on.
  auto verifyShown = [&](bool shown) {
    QCOMPARE(form->actDevTool->isChecked(), shown);
    QCOMPARE(form->DevTools->isVisible(), shown);
    QCOMPARE(form->Splitter->isVisible(), shown);
  };

  if (afterInspect) {
    FakeEngine::ContextMenuCommand(form->crm->Handler(), FakeEngine::CreatedBrowser().get(),
                                   nullptr, new FakeContextMenuParams(5, 6),
                                   TMainForm::InspectElementCommand);
    verifyShown(true);
  } else {
    FakeEngine::ClearCalls();
    // Without a browser the pane still opens and the action is still checked. Just the call to the
    // engine is left out.
    QVERIFY(form->actDevTool->Execute());
    verifyShown(true);
    QCOMPARE(FakeEngine::Calls(noise), browser ? QStringList{"ShowDevTools()"} : QStringList{});
  }

  FakeEngine::ClearCalls();
  // The second run sees the pane open and closes it, whichever way it was opened.
  QVERIFY(form->actDevTool->Execute());
  verifyShown(false);
  QCOMPARE(FakeEngine::Calls(noise), browser ? QStringList{"CloseDevTools"} : QStringList{});
  if (browser) QVERIFY(!FakeEngine::CreatedBrowser()->Host().DevToolsOpen);
}

void TestMainForm::sourceAndTextPages_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("content");
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("address");
  const QString tail = QStringLiteral("</pre></body></html>");
  // Only the angle brackets are escaped. The ampersand of &amp; and both kinds of quotes pass
  // through unchanged, so the page shows "&amp;" as "&".
  QTest::newRow("source with markup")
      << "actGetSource" << "<a href=\"x\">&amp; 'q'</a>"
      << "<html><body>Source:<pre>&lt;a href=\"x\"&gt;&amp; 'q'&lt;/a&gt;" + tail << "source://html";
  QTest::newRow("text with brackets and ampersand")
      << "actGetText" << "a < b > c & d" << "<html><body>Text:<pre>a &lt; b &gt; c & d" + tail
      << "source://text";
  // Empty content still produces the whole page, with nothing between the pre tags.
  QTest::newRow("empty source") << "actGetSource" << "" << "<html><body>Source:<pre>" + tail << "source://html";
  QTest::newRow("empty text") << "actGetText" << "" << "<html><body>Text:<pre>" + tail << "source://text";
  // The entities already in the text stay as they are, since ampersands are not escaped. The two
  // bare brackets become &gt;&gt;, which gives &lt;&gt;&gt;&gt;.
  QTest::newRow("escape-looking text stays") << "actGetText" << "&lt;&gt;>>" << "<html><body>Text:<pre>&lt;&gt;&gt;&gt;" + tail << "source://text";
}
void TestMainForm::sourceAndTextPages() {
  QFETCH(QString, command);
  QFETCH(QString, content);
  QFETCH(QString, page);
  QFETCH(QString, address);
  auto form = MakeForm();
  CefRefPtr<FakeFrame> frame = FakeEngine::CreatedBrowser()->MainFrame;
  QVERIFY(Command(*form, command)->Execute());
  // Nothing is shown until the engine delivers.
  QCOMPARE(frame->Content, QString());
  // Drops the request's own calls (GetMainFrame and GetSource or GetText), so that the log shows
  // just what the delivery causes.
  FakeEngine::ClearCalls();
  if (command == u"actGetSource")
    frame->DeliverSource(content);
  else
    frame->DeliverText(content);
  // The list needs its own parentheses, because the commas between braces would otherwise split it
  // into several macro arguments.
  QCOMPARE(Calls(), (QStringList{"GetMainFrame", "LoadString(" + address + ")"}));
  QCOMPARE(frame->Content, page);
  QCOMPARE(frame->Url, address);
}

// Requests hold nothing of the window: each shows its page in whatever main window exists when
// it is delivered, and none is shown once there is none.
void TestMainForm::pendingPagesOutliveTheWindow() {
  auto form = MakeForm();
  CefRefPtr<FakeFrame> frame = FakeEngine::CreatedBrowser()->MainFrame;
  form->actGetSource->Execute();
  form->actGetSource->Execute();
  form->actGetText->Execute();
  QCOMPARE(frame->PendingSource.size(), size_t(2));
  // The copied references keep the visitors alive after the frame's lists are cleared below, so
  // the test alone decides when each one is delivered.
  std::vector<CefRefPtr<CefStringVisitor>> visitors = frame->PendingSource;
  // The text request goes to index 2, behind the two source requests at 0 and 1.
  visitors.push_back(frame->PendingText.front());
  frame->PendingSource.clear();
  frame->PendingText.clear();

  // Several pending: each shows its own page, the last delivered stays.
  visitors[1]->Visit(u"second");
  // Delivered in the reverse of the order requested: what counts is the order of delivery, so
  // "first" replaces "second".
  visitors[0]->Visit(u"first");
  QCOMPARE(frame->Content, QStringLiteral("<html><body>Source:<pre>first</pre></body></html>"));

  form.reset();
  FakeEngine::ClearCalls();
  // The visitor finds no main window and makes no engine call. It is not used up by this and is
  // delivered again below.
  visitors[2]->Visit(u"after the window");
  QCOMPARE(Calls(), QStringList());

  // A later main window is the one that shows it.
  auto next = MakeForm(FakeBrowserSetup{.id = 9});
  visitors[2]->Visit(u"late");
  QCOMPARE(FakeEngine::CreatedBrowser()->MainFrame->Content,
           QStringLiteral("<html><body>Text:<pre>late</pre></body></html>"));
  // The old browser's frame keeps its last page: the late text went to the new window's browser,
  // not to the one it was requested from.
  QCOMPARE(frame->Content, QStringLiteral("<html><body>Source:<pre>first</pre></body></html>"));
}

void TestMainForm::addressBoxEnter_data() {
  QTest::addColumn<bool>("browser");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("consumed");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("Enter loads the text as typed") << true << kTyped << 13 << true << QStringList{"GetMainFrame", "LoadURL(" + kTyped + ")"};
  // An empty box is not filtered out: the empty address goes to LoadURL and the key counts as
  // consumed.
  QTest::newRow("Enter with an empty box") << true << "" << 13 << true << QStringList{"GetMainFrame", "LoadURL()"};
  QTest::newRow("line feed is not Enter") << true << kTyped << 10 << false << QStringList{};
  QTest::newRow("a character") << true << kTyped << int('a') << false << QStringList{};
  // With no browser to load into, the key is left to the edit box.
  QTest::newRow("Enter without a browser") << false << kTyped << 13 << false << QStringList{};
}
void TestMainForm::addressBoxEnter() {
  QFETCH(bool, browser);
  QFETCH(QString, text);
  QFETCH(int, key);
  QFETCH(bool, consumed);
  QFETCH(QStringList, calls);
  auto form = browser ? MakeForm() : MakeForm(std::nullopt);
  form->edAddress->setText(text);
  FakeEngine::ClearCalls();
  QChar Key(key);
  // The handler takes the key by reference and marks it as consumed by setting it to the null
  // character. A key it does not want must come back unchanged.
  form->edAddressKeyPress(form->edAddress, Key);
  QCOMPARE(Key.isNull(), consumed);
  if (!consumed) QCOMPARE(Key, QChar(key));
  QCOMPARE(Calls(), calls);

  // The same through the box's own key events, once the toolbar is shown.
  form->show();
  // The address box sits on the panel, which starts hidden. It can take real key events only when
  // both window and panel are shown.
  form->Panel1->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  FakeEngine::ClearCalls();
  // The line feed row ends here, having no key of its own to press.
  if (key == 13)
    QTest::keyClick(form->edAddress, Qt::Key_Return);
  else if (key == 'a')
    QTest::keyClick(form->edAddress, Qt::Key_A);
  else
    return;
  QCOMPARE(Calls(), calls);
  // setText leaves the cursor at the end, so the typed character is appended. Enter leaves the
  // text as it was.
  QCOMPARE(form->edAddress->text(), key == 'a' ? text + u'a' : text);
}
