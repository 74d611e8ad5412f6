// One resource request as the client sees it; the URL may be replaced until the request is sent.
#pragma once

#include <QString>

#include "cef_request.h"

class EngineRequest : public CefRequest {
 public:
  EngineRequest(CefString url, CefString method, cef_resource_type_t type, bool readOnly,
                cef_transition_type_t transition = TT_LINK);
  bool IsReadOnly() override { return FReadOnly; }
  CefString GetURL() override { return FUrl; }
  void SetURL(const CefString& url) override;
  CefString GetMethod() override { return FMethod; }
  cef_resource_type_t GetResourceType() override { return FType; }
  cef_transition_type_t GetTransitionType() override { return FTransition; }

  bool UrlChanged() const { return FUrlChanged; }

 private:
  CefString FUrl;
  CefString FMethod;
  cef_resource_type_t FType;
  cef_transition_type_t FTransition;
  bool FReadOnly;
  bool FUrlChanged = false;
};
