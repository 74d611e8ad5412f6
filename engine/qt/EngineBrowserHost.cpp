#include "EngineBrowserHost.h"

#include <memory>

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "EngineNavigationEntry.h"
#include "EngineOwner.h"
#include "EnginePage.h"
#include "EngineRequestContext.h"
#include "EngineString.h"
#include "EngineView.h"

EngineBrowserHost::EngineBrowserHost(EngineBrowserLink& browser)
    : FBrowser(browser.AsBrowser()), FLink(browser) {}

void EngineBrowserHost::CloseBrowser(bool force_close) { FLink.Close(force_close); }

void EngineBrowserHost::SetFocus(bool focus) {
  EngineView* view = FLink.View();
  if (!view) return;
  if (focus)
    view->setFocus(Qt::OtherFocusReason);
  else
    view->clearFocus();
}

cef_window_handle_t EngineBrowserHost::GetWindowHandle() {
  return static_cast<QWidget*>(FLink.View());
}

void EngineBrowserHost::Print() {
  QPointer<EngineView> view = FLink.View();
  if (!view) return;
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  // On the heap: the window, and the dialog with it, may go while the dialog runs.
  QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), view->window());
  const bool accepted = dialog->exec() == QDialog::Accepted;
  delete dialog.data();
  if (!accepted || !view) return;
  // The asynchronous print job needs the printer until it finishes; the connection holds it
  // and lets it go when printing has finished or failed, or when the view goes first.
  QObject::connect(view, &QWebEngineView::printFinished, view, [printer](bool) {},
                   Qt::SingleShotConnection);
  view->print(printer.get());
}

void EngineBrowserHost::ShowDevTools(const CefWindowInfo& windowInfo,
                                     CefRefPtr<CefClient> /*client*/,
                                     const CefBrowserSettings& /*settings*/,
                                     const CefPoint* inspect_element_at) {
  EnginePage* page = FLink.Page();
  QWebEngineProfile* profile = FLink.Owner().Profile();
  if (FLink.IsClosed() || !page || !profile) return;
  auto* parent = static_cast<QWidget*>(windowInfo.parent_window);

  QWebEngineView* tools = FLink.DevTools();
  if (!tools || tools->parentWidget() != parent) {
    delete tools;
    tools = new QWebEngineView(parent);
    tools->setObjectName(QStringLiteral("DevTools"));
    tools->setPage(new QWebEnginePage(profile, tools));
    FLink.SetDevTools(tools);
    page->setDevToolsPage(tools->page());
  }
  const QString name = toQt(windowInfo.window_name);
  tools->setWindowTitle(name.isEmpty() ? QStringLiteral("DevTools") : name);
  if (parent)
    tools->setGeometry(windowInfo.x, windowInfo.y, windowInfo.width, windowInfo.height);
  else
    tools->resize(windowInfo.width > 0 ? windowInfo.width : 800,
                  windowInfo.height > 0 ? windowInfo.height : 600);
  tools->show();

  if (inspect_element_at && FLink.View())
    FLink.View()->InspectAt(QPoint(inspect_element_at->x, inspect_element_at->y));
}

void EngineBrowserHost::CloseDevTools() {
  QWebEngineView* tools = FLink.DevTools();
  if (!tools) return;
  if (EnginePage* page = FLink.Page()) page->setDevToolsPage(nullptr);
  FLink.SetDevTools(nullptr);
  // Its page must not outlive the profile, which may go right after this.
  delete tools;
}

CefRefPtr<CefRequestContext> EngineBrowserHost::GetRequestContext() {
  return new EngineRequestContext(FLink.Owner());
}

CefRefPtr<CefNavigationEntry> EngineBrowserHost::GetVisibleNavigationEntry() {
  EnginePage* page = FLink.IsClosed() ? nullptr : FLink.Page();
  if (!page || page->history()->currentItemIndex() < 0) return nullptr;
  return new EngineNavigationEntry(toCef(page->url()), page->ShowsFormAnswer(),
                                   page->history()->currentItemIndex());
}
