// The answer to a certificate error that the client may give later.
#pragma once

#include <QWebEngineCertificateError>

#include "cef_request_handler.h"

class EngineCertificateCallback : public CefAllowCertificateErrorCallback {
 public:
  explicit EngineCertificateCallback(QWebEngineCertificateError error);
  ~EngineCertificateCallback() override;

  // allow is honoured only for errors that may be overridden.
  void Continue(bool allow) override;

  // The client will answer later: the request waits until then (rejected if it never does).
  void DeferUnlessAnswered();
  // The engine decided instead of the client; later answers are ignored.
  void Drop() { FDropped = true; }
  bool Answered() const { return FAnswered; }

 private:
  QWebEngineCertificateError FError;
  bool FAnswered = false;
  bool FDeferred = false;
  bool FDropped = false;
};
