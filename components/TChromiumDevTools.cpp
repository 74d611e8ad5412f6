#include "TChromiumDevTools.h"

#include <QChildEvent>

#include "cef_client.h"

TChromiumDevTools::TChromiumDevTools(QWidget* parent) : TCefHostWidget(parent) {}

QWidget* TChromiumDevTools::HostedWindow() const {
  return findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void TChromiumDevTools::ShowDevTools(CefRefPtr<CefBrowser> browser,
                                     const CefPoint* inspectElementAt) {
  if (!browser) return;
  const CefWindowInfo windowInfo = ChildWindowInfo(u"DevTools");

  const CefBrowserSettings settings;
  // The tools' own events are of no interest: a client that handles nothing.
  CefRefPtr<CefClient> toolsClient(new CefClient);
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost())
    host->ShowDevTools(windowInfo, toolsClient, settings, inspectElementAt);
}

void TChromiumDevTools::CloseDevTools(CefRefPtr<CefBrowser> browser) {
  if (!browser) return;
  // Out of the pane first, so that closing the tools never tears down a child of ours.
  if (QWidget* child = HostedWindow()) child->setParent(nullptr);
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) host->CloseDevTools();
}

bool TChromiumDevTools::event(QEvent* event) {
  const bool handled = TCefHostWidget::event(event);
  if (event->type() == QEvent::ChildPolished) {
    // A window the engine just put here starts out covering the pane.
    auto* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) FitHostedWindow();
  }
  if (event->type() == QEvent::ChildRemoved) update();
  return handled;
}
