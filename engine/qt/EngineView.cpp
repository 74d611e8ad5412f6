#include "EngineView.h"

#include <memory>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineContextMenuRequest>

#include "EngineBrowserLink.h"
#include "EngineContextMenuParams.h"
#include "EngineInputHints.h"
#include "EngineMenuModel.h"
#include "EnginePage.h"

namespace {
// How long the page has to answer the click that asks for the element under a point.
constexpr int kInspectMenuWaitMs = 2000;
}  // namespace

EngineView::EngineView(QWidget* parent) : QWebEngineView(parent) { new EngineInputHints(this); }

EngineBrowserLink* EngineView::Browser() const {
  auto* p = qobject_cast<EnginePage*>(page());
  return p ? &p->Browser() : nullptr;
}

CefRefPtr<EngineMenuModel> EngineView::StandardMenu() {
  CefRefPtr<EngineMenuModel> model = new EngineMenuModel;
  QMenu* standard = createStandardContextMenu();
  for (QAction* action : standard->actions()) {
    int id = -1;
    for (int a = 0; a < QWebEnginePage::WebActionCount && !action->isSeparator(); ++a) {
      if (page()->action(static_cast<QWebEnginePage::WebAction>(a)) == action) {
        id = EngineMenuModel::CommandId(static_cast<QWebEnginePage::WebAction>(a));
        break;
      }
    }
    model->AddAction(action, id);
  }
  delete standard;  // the actions belong to the page
  return model;
}

void EngineView::contextMenuEvent(QContextMenuEvent* event) {
  QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  EngineBrowserLink* link = Browser();
  if (!request || !link || link->IsClosed()) return;
  // Held for the menu's callbacks: it keeps the browser, and the link, alive.
  CefRefPtr<CefBrowser> browser = link->AsBrowser();
  event->accept();
  const bool inspect = FInspectPending && !FInspectDeadline.hasExpired() &&
                       request->position() == FInspectPoint;
  FInspectPending = false;
  if (inspect) {
    page()->triggerAction(QWebEnginePage::InspectElement);
    return;
  }

  CefRefPtr<EngineMenuModel> model = StandardMenu();
  CefRefPtr<CefContextMenuParams> params = new EngineContextMenuParams(*request, page()->url());
  CefRefPtr<CefClient> client = link->Client();
  CefRefPtr<CefContextMenuHandler> handler = client ? client->GetContextMenuHandler() : nullptr;
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (handler) handler->OnBeforeContextMenu(browser, frame, params, model);
  if (model->GetCount() == 0) {
    if (handler) handler->OnContextMenuDismissed(browser, frame);
    return;
  }

  // The menu shows copies of the items: a chosen item goes to the client first, and only
  // then, if the client leaves it, to the engine's own action.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const EngineMenuModel::Item& item : model->Items()) {
    if (item.Type == MENUITEMTYPE_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    QAction* shown = menu->addAction(item.Label);
    shown->setEnabled(item.Enabled);
    shown->setCheckable(item.Checkable);
    shown->setChecked(item.Checked);
    if (item.Action) shown->setIcon(item.Action->icon());
    shown->setData(item.CommandId);
  }
  auto chosen = std::make_shared<bool>(false);
  connect(menu, &QMenu::triggered, this, [=, this](QAction* shown) {
    *chosen = true;
    const int commandId = shown->data().toInt();
    // The command runs once the menu has finished with the click: a client that processes
    // window messages meanwhile would otherwise delete the menu under its own event handler.
    QTimer::singleShot(0, this, [=] {
      bool handled = false;
      if (handler && !link->IsClosed())
        handled = handler->OnContextMenuCommand(browser, frame, params, commandId, 0);
      if (handled || link->IsClosed()) return;
      if (const EngineMenuModel::Item* item = model->Find(commandId); item && item->Action)
        item->Action->trigger();
    });
  });
  connect(menu, &QMenu::aboutToHide, this, [=, this] {
    // The chosen item is reported after the menu hides; wait for it before calling it dismissed.
    QTimer::singleShot(0, this, [=] {
      if (!*chosen && handler && !link->IsClosed())
        handler->OnContextMenuDismissed(browser, frame);
    });
  });
  menu->popup(event->globalPos());
}

void EngineView::InspectAt(const QPoint& point) {
  QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  if (request && request->position() == point) {
    page()->triggerAction(QWebEnginePage::InspectElement);
    return;
  }
  // Qt inspects the element of the last context menu request: ask for one at point.
  QWidget* target = focusProxy() ? focusProxy() : this;
  FInspectPending = true;
  FInspectPoint = point;
  FInspectDeadline.setRemainingTime(kInspectMenuWaitMs);
  const QPointF local = target->mapFrom(this, point);
  const QPointF global = mapToGlobal(point);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}
