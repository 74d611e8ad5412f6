#include "EnginePermissionCallback.h"

void EnginePermissionCallback::Continue(cef_permission_request_result_t result) {
  if (!FAnswer) return;
  const auto answer = std::move(FAnswer);
  FAnswer = nullptr;
  // Dismissed counts as refused: nothing was granted.
  answer(result == CEF_PERMISSION_RESULT_ACCEPT);
}
