#pragma once

#include "cef_browser.h"
#include "cef_request.h"

class CefAllowCertificateErrorCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
};

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  // True cancels the request; the URL may be replaced with request->SetURL.
  virtual bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request) {
    return false;
  }
  // True when the handler will answer through callback; false cancels the request.
  virtual bool OnCertificateError(cef_errorcode_t cert_error, const CefString& request_url,
                                  CefRefPtr<CefAllowCertificateErrorCallback> callback) {
    return false;
  }
};
