// What the parts of a browser (its page, view, frame, host and request interceptor) use of the
// browser that owns them. EngineBrowser implements it; the parts know their browser only through
// this, so they never need the browser's own header.
#pragma once

#include <functional>

#include "cef_browser.h"
#include "cef_client.h"

class QWebEngineView;
class EngineOwner;
class EnginePage;
class EngineView;

class EngineBrowserLink {
 public:
  // The browser as the client sees it; holding it keeps the browser, and this link, alive.
  virtual CefRefPtr<CefBrowser> AsBrowser() = 0;
  virtual EngineOwner& Owner() const = 0;
  virtual EnginePage* Page() const = 0;
  virtual EngineView* View() const = 0;
  virtual CefRefPtr<CefClient> Client() const = 0;
  virtual bool IsClosed() const = 0;
  virtual void SetLoading(bool loading) = 0;

  // Queues an event for the work pump; it is dropped if the browser has closed by then.
  virtual void Post(std::function<void(CefClient& client)> event) = 0;
  // Not forced: the page runs its unload handlers first and may refuse to close.
  virtual void Close(bool force) = 0;
  // The page asks to close (its own window.close(), or its answer to a close that Close asked
  // for once its unload handlers agreed).
  virtual void PageAsksToClose() = 0;
  // A pop-up browser opened from this one, with its own window; null if none could be made.
  virtual EnginePage* OpenPopup(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client) = 0;

  virtual double ZoomLevel() const = 0;
  virtual void SetZoomLevel(double level) = 0;
  virtual QWebEngineView* DevTools() const = 0;
  virtual void SetDevTools(QWebEngineView* view) = 0;

 protected:
  ~EngineBrowserLink() = default;
};
