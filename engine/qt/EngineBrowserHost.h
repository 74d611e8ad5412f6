// The window side of a browser: closing, focus, zoom, printing and the developer tools.
#pragma once

#include "EngineBrowser.h"

class EngineBrowserHost : public CefBrowserHost {
 public:
  explicit EngineBrowserHost(CefRefPtr<EngineBrowser> browser);

  CefRefPtr<CefBrowser> GetBrowser() override { return FBrowser; }
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  // The view widget (QWidget*), which the program keeps sized.
  cef_window_handle_t GetWindowHandle() override;
  CefRefPtr<CefClient> GetClient() override { return FBrowser->Client(); }
  double GetZoomLevel() override { return FBrowser->ZoomLevel(); }
  void SetZoomLevel(double zoomLevel) override { FBrowser->SetZoomLevel(zoomLevel); }
  // A print dialog, then the page is printed; cancelling prints nothing.
  void Print() override;
  void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint* inspect_element_at) override;
  void CloseDevTools() override;

 private:
  CefRefPtr<EngineBrowser> FBrowser;
};
