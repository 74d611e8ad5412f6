#pragma once

#include <cstdint>

#include "cef_callback.h"
#include "cef_request.h"
#include "cef_response.h"

// Serves one request of a custom scheme.
class CefResourceHandler : public virtual CefBaseRefCounted {
 public:
  // True to handle the request; call callback->Continue() once the headers are known.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) {
    return false;
  }
  // response_length -1 when unknown; a non-empty redirectUrl redirects.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& response_length,
                                  CefString& redirectUrl) {}
  // Copies up to bytes_to_read bytes; false ends the response. True with no bytes: more comes
  // later, and callback->Continue() says when to read again. Called on the main thread.
  virtual bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                            CefRefPtr<CefCallback> callback) {
    return false;
  }
  virtual void Cancel() {}
};
