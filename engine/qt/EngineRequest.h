// One resource request as the client sees it; the URL may be replaced and headers added until
// the request is sent.
#pragma once

#include <utility>
#include <vector>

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

  void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) override;

  bool UrlChanged() const { return FUrlChanged; }
  // The headers the client set, in the order set.
  const std::vector<std::pair<CefString, CefString>>& Headers() const { return FHeaders; }

 private:
  CefString FUrl;
  CefString FMethod;
  cef_resource_type_t FType;
  cef_transition_type_t FTransition;
  bool FReadOnly;
  bool FUrlChanged = false;
  std::vector<std::pair<CefString, CefString>> FHeaders;
};
