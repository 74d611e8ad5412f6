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
  CefWindowInfo windowInfo;
  windowInfo.parent_window = static_cast<QWidget*>(this);
  windowInfo.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
  const QRect client = ClientRect();
  windowInfo.x = client.x();
  windowInfo.y = client.y();
  windowInfo.width = client.width();
  windowInfo.height = client.height();
  windowInfo.window_name = u"DevTools";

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
