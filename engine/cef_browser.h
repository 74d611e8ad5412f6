#pragma once

#include <vector>

#include "cef_frame.h"
#include "cef_navigation_entry.h"
#include "cef_process_message.h"
#include "cef_request_context.h"
#include "cef_types.h"

class CefBrowserHost;
class CefClient;

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  // Shows the history entry at index (0 the oldest), also one that a move back would skip (an
  // entry whose page went on without the user's doing).
  virtual void GoToEntry(int index) = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Not forced: the page may still run its unload handlers.
  virtual void CloseBrowser(bool force_close) = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual cef_window_handle_t GetWindowHandle() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoomLevel) = 0;
  virtual void Print() = 0;
  // Opens the developer tools in the window that windowInfo describes;
  // inspect_element_at, when given, selects the element at that point.
  virtual void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings,
                            const CefPoint* inspect_element_at) = 0;
  virtual void CloseDevTools() = 0;
  // The context the browser's pages live in (one for every browser).
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  // The history entry the main frame shows; null when it shows none yet.
  virtual CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() = 0;
};
