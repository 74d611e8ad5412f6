// The browsing context of every browser: the owner's profile, which it can replace by an empty
// one. Relies on the engine's owner (EngineOwner), which outlives it.
#pragma once

#include "cef_request_context.h"

class EngineOwner;

class EngineRequestContext : public CefRequestContext {
 public:
  explicit EngineRequestContext(EngineOwner& owner) : FOwner(owner) {}
  void ClearBrowsingData() override;

 private:
  EngineOwner& FOwner;
};
