// A history entry as it stood when the client asked for it (every engine library's).
#pragma once

#include "cef_navigation_entry.h"

class EngineNavigationEntry : public CefNavigationEntry {
 public:
  EngineNavigationEntry(CefString url, bool hasPostData) : FUrl(std::move(url)), FPost(hasPostData) {}
  CefString GetURL() override { return FUrl; }
  bool HasPostData() override { return FPost; }

 private:
  CefString FUrl;
  bool FPost;
};
