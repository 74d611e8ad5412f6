#pragma once

#include "cef_base.h"

// Receives a frame's source or text once, as one string.
class CefStringVisitor : public virtual CefBaseRefCounted {
 public:
  virtual void Visit(const CefString& string) {}
};
