// The window side of a browser: closing, focus, zoom, printing and the developer tools.
#pragma once

#include "EngineBrowserLink.h"

class EngineBrowserHost : public CefBrowserHost {
 public:
  explicit EngineBrowserHost(EngineBrowserLink& browser);

  CefRefPtr<CefBrowser> GetBrowser() override { return FBrowser; }
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  // The view widget (QWidget*), which the program keeps sized.
  cef_window_handle_t GetWindowHandle() override;
  CefRefPtr<CefClient> GetClient() override { return FLink.Client(); }
  double GetZoomLevel() override { return FLink.ZoomLevel(); }
  void SetZoomLevel(double zoomLevel) override { FLink.SetZoomLevel(zoomLevel); }
  // A print dialog, then the page is printed; cancelling prints nothing.
  void Print() override;
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint* inspect_element_at) override;
  void CloseDevTools() override;
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override;

 private:
  // The host keeps its browser alive, and with it the link.
  CefRefPtr<CefBrowser> FBrowser;
  EngineBrowserLink& FLink;
};
