#pragma once

#include "cef_base.h"

// One entry of a browser's history, as it stood when it was asked for.
class CefNavigationEntry : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetURL() = 0;
  // Whether showing the entry again would send a form again: its document, or that of one of
  // its frames, was the answer to a POST.
  virtual bool HasPostData() = 0;
  // Its place in the history, 0 the oldest.
  virtual int GetIndex() = 0;
};
