// Lets a resource handler resume its request later, from any thread: the continuation runs on
// the main thread, in a later turn of its event loop.
#pragma once

#include <functional>

#include "cef_callback.h"

class EngineResourceCallback : public CefCallback {
 public:
  EngineResourceCallback(std::function<void()> onContinue, std::function<void()> onCancel)
      : FContinue(std::move(onContinue)), FCancel(std::move(onCancel)) {}
  void Continue() override { Post(FContinue); }
  void Cancel() override { Post(FCancel); }

 private:
  // The functions check on the main thread whether what they resume is still there.
  static void Post(const std::function<void()>& function);

  const std::function<void()> FContinue;
  const std::function<void()> FCancel;
};
