#pragma once

#include "cef_browser.h"
#include "cef_request.h"

class CefAllowCertificateErrorCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
};

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  // A navigation of a page (typed, a link, a script, a refresh, a server redirect) before it
  // starts; frame is the main frame, or empty for a sub-frame. True cancels it.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefRequest> request, bool user_gesture,
                              bool is_redirect) {
    return false;
  }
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
  // The browser's render process ended abnormally; its page shows nothing until it is loaded
  // again. Not called when the process ends because the browser closes.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                         cef_termination_status_t status) {}
};
