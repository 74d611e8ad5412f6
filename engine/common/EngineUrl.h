// The engine's URL parser and builder, on QUrl.
#pragma once

#include "cef_types.h"

class EngineUrl {
 public:
  // False for invalid and relative URLs; parts are left untouched then.
  static bool Parse(const CefString& url, CefURLParts& parts);
  // scheme://user:pass@host:port/path?query, or the canonical spec when one is given.
  static bool Create(const CefURLParts& parts, CefString& url);
};
