// One resource request as the client sees it; the URL may be replaced until the request is sent.
#pragma once

#include <QString>

#include "cef_request.h"

class EngineRequest : public CefRequest {
 public:
  EngineRequest(CefString url, CefString method, cef_resource_type_t type, bool readOnly);
  bool IsReadOnly() override { return FReadOnly; }
  CefString GetURL() override { return FUrl; }
  void SetURL(const CefString& url) override;
  CefString GetMethod() override { return FMethod; }
  cef_resource_type_t GetResourceType() override { return FType; }

  bool UrlChanged() const { return FUrlChanged; }

 private:
  CefString FUrl;
  CefString FMethod;
  cef_resource_type_t FType;
  bool FReadOnly;
  bool FUrlChanged = false;
};
