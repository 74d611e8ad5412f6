#pragma once

#include "cef_base.h"

// Resumes an engine operation that a handler answered later.
class CefCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};
