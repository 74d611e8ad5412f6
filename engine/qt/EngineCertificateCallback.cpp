#include "EngineCertificateCallback.h"

EngineCertificateCallback::EngineCertificateCallback(QWebEngineCertificateError error)
    : FError(std::move(error)) {}

EngineCertificateCallback::~EngineCertificateCallback() {
  if (FDeferred && !FAnswered && !FDropped) FError.rejectCertificate();
}

void EngineCertificateCallback::Continue(bool allow) {
  if (FAnswered || FDropped) return;
  FAnswered = true;
  if (allow && FError.isOverridable())
    FError.acceptCertificate();
  else
    FError.rejectCertificate();
}

void EngineCertificateCallback::DeferUnlessAnswered() {
  if (FAnswered || FDropped) return;
  FError.defer();
  FDeferred = true;
}
