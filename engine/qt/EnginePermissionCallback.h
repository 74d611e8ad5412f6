// The answer to one permission request of a page, given at most once; a callback dropped
// unanswered leaves the request to the engine's default.
#pragma once

#include <functional>

#include "cef_permission_handler.h"

class EnginePermissionCallback : public CefPermissionPromptCallback {
 public:
  explicit EnginePermissionCallback(std::function<void(bool granted)> answer)
      : FAnswer(std::move(answer)) {}
  void Continue(cef_permission_request_result_t result) override;
  void Drop() { FAnswer = nullptr; }

 private:
  std::function<void(bool granted)> FAnswer;
};
