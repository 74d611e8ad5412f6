// The DevTools view: a pane holding at most one child window, the engine's developer tools for
// a browser.
#pragma once

#include "cef_browser.h"
#include "components/TCefHostWidget.h"

class TChromiumDevTools : public TCefHostWidget {
  Q_OBJECT

 public:
  explicit TChromiumDevTools(QWidget* parent = nullptr);

  // Opens the developer tools of browser inside this pane, on the element at inspectElementAt
  // when a point is given. Nothing happens for an empty browser.
  void ShowDevTools(CefRefPtr<CefBrowser> browser, const CefPoint* inspectElementAt = nullptr);
  // Takes the tools' window out of the pane, then closes the tools. Nothing for an empty browser.
  void CloseDevTools(CefRefPtr<CefBrowser> browser);

  // The tools' window: the pane's child widget, or none.
  QWidget* HostedWindow() const override;

 protected:
  bool event(QEvent* event) override;
};
