#include "EngineResponse.h"

int EngineResponse::GetStatus() {
  std::lock_guard l(FLock);
  return FStatus;
}
void EngineResponse::SetStatus(int status) {
  std::lock_guard l(FLock);
  FStatus = status;
}
CefString EngineResponse::GetStatusText() {
  std::lock_guard l(FLock);
  return FStatusText;
}
void EngineResponse::SetStatusText(const CefString& statusText) {
  std::lock_guard l(FLock);
  FStatusText = statusText;
}
CefString EngineResponse::GetMimeType() {
  std::lock_guard l(FLock);
  return FMimeType;
}
void EngineResponse::SetMimeType(const CefString& mimeType) {
  std::lock_guard l(FLock);
  FMimeType = mimeType;
}
