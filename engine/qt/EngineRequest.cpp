#include "EngineRequest.h"

EngineRequest::EngineRequest(CefString url, CefString method, cef_resource_type_t type,
                             bool readOnly, cef_transition_type_t transition)
    : FUrl(std::move(url)),
      FMethod(std::move(method)),
      FType(type),
      FTransition(transition),
      FReadOnly(readOnly) {}

void EngineRequest::SetURL(const CefString& url) {
  if (FReadOnly || url == FUrl) return;
  FUrl = url;
  FUrlChanged = true;
}
