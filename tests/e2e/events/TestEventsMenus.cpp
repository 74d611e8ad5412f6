// Every context menu of the real engine lacks the item the engine would have shown fifth; the
// inspect-element command opens the developer tools in the window's pane.
#include <memory>

#include <QApplication>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "RunUntil.h"
#include "TestEvents.h"
#include "WindowEventLog.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kToolsTimeoutMs = 60000;

const QByteArray kMenuPage =
    "<!DOCTYPE html><title>Menu</title><style>body { margin: 0; height: 100vh }</style>"
    "<a id=link href='/menu.html?next' style='position:absolute; left:10px; top:10px; width:200px;"
    " height:40px; display:block'>a link</a>"
    "<input id=field style='position:absolute; left:10px; top:80px; width:200px; height:30px'>"
    "<p style='position:absolute; left:10px; top:200px'>Some text</p>";

// The text of the element selected in the tools' element tree (inside their shadow roots).
const QString kSelectedElement = QStringLiteral(R"((() => {
  const find = root => {
    for (const element of root.querySelectorAll('*')) {
      if (element.matches('li.selected')) return element.textContent;
      const found = element.shadowRoot ? find(element.shadowRoot) : '';
      if (found) return found;
    }
    return '';
  };
  return find(document);
})())");

QStringList labels(const QMenu& menu) {
  QStringList list;
  for (const QAction* action : menu.actions()) list << (action->isSeparator() ? QStringLiteral("—") : action->text());
  return list;
}

QMenu* shownMenu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu && menu->isVisible() ? menu : nullptr;
}

// Right-clicks the page of view at point and waits for the menu. A page that has only just
// loaded may not have shown its first frame yet, and Chromium drops input until it has: the
// page is asked for two animation frames first, and a click that still brought no menu is made
// again, as a user would.
QMenu* openMenu(QWebEngineView* view, const QPoint& point) {
  view->page()->runJavaScript(QStringLiteral(
      "window.quesselPainted = false; requestAnimationFrame(() => requestAnimationFrame(() => window.quesselPainted = true));"));
  auto painted = std::make_shared<bool>(false);
  (void)RunUntil([&] {
    view->page()->runJavaScript(QStringLiteral("window.quesselPainted === true"),
                                [painted](const QVariant& v) { *painted = *painted || v.toBool(); });
    return *painted;
  }, kTimeoutMs);
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  for (int click = 0; click < 5 && !shownMenu(); ++click) {
    QTest::mouseClick(target, Qt::RightButton, {}, point);
    (void)RunUntil([] { return shownMenu() != nullptr; }, kTimeoutMs / 5);
  }
  return shownMenu();
}

}  // namespace

void TestEvents::contextMenuLacksTheFifthItem_data() {
  QTest::addColumn<bool>("inPopup");
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<QString>("context");  // page, link, editable
  FServer.route("/menu.html", FixtureRoute::html(kMenuPage));
  QTest::newRow("page") << false << QPoint(400, 400) << "page";
  QTest::newRow("link") << false << QPoint(60, 30) << "link";
  QTest::newRow("editable field") << false << QPoint(60, 95) << "editable";
  QTest::newRow("pop-up page") << true << QPoint(400, 400) << "page";
  QTest::newRow("pop-up link") << true << QPoint(60, 30) << "link";
}
void TestEvents::contextMenuLacksTheFifthItem() {
  QFETCH(bool, inPopup);
  QFETCH(QPoint, point);
  QFETCH(QString, context);
  QWebEngineView* view = nullptr;
  if (inPopup) {
    view = OpenPopup(Url("/menu.html"));
    QVERIFY(view);
  } else {
    QVERIFY(LoadAndWait(Url("/menu.html")));
    view = MainView();
  }
  // A pop-up shows an empty page (also complete) before its own.
  QVERIFY(RunUntil([&] { return RunScript(view, "document.title + ' ' + document.readyState").toString() == u"Menu complete"; },
                          kTimeoutMs));

  QMenu* menu = openMenu(view, point);
  QVERIFY(menu);
  // The menu belongs to the element that was clicked.
  QWebEngineContextMenuRequest* request = view->lastContextMenuRequest();
  QVERIFY(request);
  QCOMPARE(!request->linkUrl().isEmpty(), context == u"link");
  QCOMPARE(request->isContentEditable(), context == u"editable");

  // What the engine would have shown for this very request, less its fifth item.
  std::unique_ptr<QMenu> standard(view->createStandardContextMenu());
  const QStringList engineItems = labels(*standard);
  standard.reset();
  QVERIFY2(engineItems.size() >= 5, qPrintable(engineItems.join(u'|')));
  QStringList expected = engineItems;
  expected.removeAt(4);
  QCOMPARE(labels(*menu).join(u'|'), expected.join(u'|'));

  QTest::keyClick(menu, Qt::Key_Escape);
  QVERIFY(RunUntil([] { return shownMenu() == nullptr; }, kTimeoutMs));
}

// The window never adds the command itself; an item carrying it (added here through the real
// menu model) runs it through the engine's real path.
void TestEvents::inspectElementOpensTheToolsInThePane() {
  FServer.route("/menu.html", FixtureRoute::html(kMenuPage));
  QVERIFY(LoadAndWait(Url("/menu.html")));
  QVERIFY(!FForm->Splitter->isVisible());
  QVERIFY(!FForm->DevTools->isVisible());
  QVERIFY(!FForm->actDevTool->isChecked());
  const QMetaObject::Connection addItem = connect(
      FForm->crm, &TChromium::beforeContextMenu, this,
      [](QObject*, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
         CefRefPtr<CefMenuModel> model) {
        model->AddItem(TMainForm::InspectElementCommand, u"Inspect element");
      });
  QMenu* menu = openMenu(MainView(), QPoint(60, 30));
  disconnect(addItem);
  QVERIFY(menu);
  QAction* inspect = nullptr;
  for (QAction* action : menu->actions())
    if (action->data().toInt() == TMainForm::InspectElementCommand) inspect = action;
  QVERIFY2(inspect, qPrintable(labels(*menu).join(u'|')));
  // Chosen from the keyboard: Qt 6.8's menu takes a click only once the pointer has moved since
  // the menu opened, and a synthetic click does not move the display's pointer.
  menu->setActiveAction(inspect);
  QTest::keyClick(menu, Qt::Key_Return);

  QWebEngineView* tools = nullptr;
  QVERIFY(RunUntil([&] {
    tools = qobject_cast<QWebEngineView*>(FForm->DevTools->HostedWindow());
    return tools && tools->url().scheme() == u"devtools";
  }, kTimeoutMs));
  QVERIFY(FForm->Splitter->isVisible());
  QVERIFY(FForm->DevTools->isVisible());
  QVERIFY(FForm->actDevTool->isChecked());
  QCOMPARE(tools->parentWidget(), static_cast<QWidget*>(FForm->DevTools));
  QVERIFY(tools->isVisible());
  QCOMPARE(tools->geometry(), FForm->DevTools->rect());
  QCOMPARE(MainView()->page()->devToolsPage(), tools->page());
  QVERIFY(shownMenu() == nullptr);
  // The tools' element tree has the clicked link selected. Here, their front end takes some
  // 17 s to show any tree (a plain QWebEngineView's tools as well).
  QString selected;
  QVERIFY2(RunUntil([&] {
    // The tree breaks its text with zero-width spaces.
    selected = RunScript(tools, kSelectedElement).toString().remove(QChar(0x200B));
    return selected.startsWith(u"<a id=\"link\"");
  }, kToolsTimeoutMs), qPrintable(selected));

  FForm->DevTools->CloseDevTools(FForm->crm->Browser());
  FForm->Splitter->hide();
  FForm->DevTools->hide();
  FForm->actDevTool->setChecked(false);
}

