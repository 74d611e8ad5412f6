#pragma once

#include "cef_scheme.h"

// Makes one new TFileScheme for every request of the `local` scheme.
class TFileSchemeFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override;
};
