// A history entry as it stood when the client asked for it (every engine library's).
#pragma once

#include "cef_navigation_entry.h"

class EngineNavigationEntry : public CefNavigationEntry {
 public:
  EngineNavigationEntry(CefString url, bool hasPostData, int index)
      : FUrl(std::move(url)), FPost(hasPostData), FIndex(index) {}
  CefString GetURL() override { return FUrl; }
  bool HasPostData() override { return FPost; }
  int GetIndex() override { return FIndex; }

 private:
  CefString FUrl;
  bool FPost;
  int FIndex;
};
