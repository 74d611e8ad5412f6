// The response a resource handler describes. The status stays here: Qt WebEngine's scheme
// handlers cannot send one, so the page gets the handler's body whatever the status.
#pragma once

#include <mutex>

#include "cef_response.h"

class EngineResponse : public CefResponse {
 public:
  int GetStatus() override;
  void SetStatus(int status) override;
  CefString GetStatusText() override;
  void SetStatusText(const CefString& statusText) override;
  CefString GetMimeType() override;
  void SetMimeType(const CefString& mimeType) override;

 private:
  std::mutex FLock;
  int FStatus = 0;
  CefString FStatusText;
  CefString FMimeType;
};
