#pragma once

#include "cef_browser.h"
#include "cef_resource_handler.h"

class CefSchemeRegistrar : public virtual CefBaseRefCounted {
 public:
  virtual bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                               bool is_display_isolated) = 0;
};

class CefSchemeHandlerFactory : public virtual CefBaseRefCounted {
 public:
  // One handler per request; empty lets the engine answer as if the scheme were unknown.
  virtual CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame,
                                               const CefString& scheme_name,
                                               CefRefPtr<CefRequest> request) {
    return nullptr;
  }
};
