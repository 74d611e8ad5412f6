#include "TFileSchemeFactory.h"

#include "TFileScheme.h"

CefRefPtr<CefResourceHandler> TFileSchemeFactory::Create(CefRefPtr<CefBrowser> /*browser*/,
                                                         CefRefPtr<CefFrame> /*frame*/,
                                                         const CefString& /*scheme_name*/,
                                                         CefRefPtr<CefRequest> /*request*/) {
  return new TFileScheme();
}
