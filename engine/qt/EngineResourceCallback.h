// Lets a resource handler resume its request later, from any thread.
#pragma once

#include <functional>

#include "cef_callback.h"

class EngineResourceCallback : public CefCallback {
 public:
  EngineResourceCallback(std::function<void()> onContinue, std::function<void()> onCancel)
      : FContinue(std::move(onContinue)), FCancel(std::move(onCancel)) {}
  void Continue() override {
    if (FContinue) FContinue();
  }
  void Cancel() override {
    if (FCancel) FCancel();
  }

 private:
  std::function<void()> FContinue;
  std::function<void()> FCancel;
};
