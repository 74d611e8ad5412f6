// A resource handler whose answer each test row scripts by the request's path: at once, later
// on the main thread, from another thread, never (so the request can only be cancelled), as
// a redirect, or failing in the body (a negative byte count). It notes every call the engine makes and whether it came on the main thread.
#pragma once

#include <mutex>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "cef_scheme.h"

class ScriptedResourceHandler : public CefResourceHandler {
 public:
  // The handlers of one host, one per request.
  static CefRefPtr<CefSchemeHandlerFactory> Factory();

  // "<path> <call> main|other", e.g. "/late cancel main"; any thread may add to it.
  static QStringList Calls();
  static void ClearCalls();

  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& response_length,
                          CefString& redirectUrl) override;
  bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                    CefRefPtr<CefCallback> callback) override;
  void Cancel() override;

 private:
  void Note(const char* call) const;
  // Runs callback->Continue() after delayMs, on the main thread or on a thread of its own.
  void ContinueLater(CefRefPtr<CefCallback> callback, int delayMs, bool otherThread) const;

  QString FPath;
  QByteArray FBody;
  qsizetype FSent = 0;
  bool FBodyWaited = false;  // "/thread" and "/late" answer their first read later too
};
