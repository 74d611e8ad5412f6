// The browsing context that every browser's pages live in: cookies, caches, storage,
// permissions, history and downloads.
#pragma once

#include "cef_base.h"

class CefRequestContext : public virtual CefBaseRefCounted {
 public:
  // Ends the browsing session and starts an empty one, at once: every trace of the old one
  // (cookies, HTTP cache, local and session storage, IndexedDB, service workers, granted
  // permissions, history and visited links, downloads, which are cancelled) is gone, also from
  // the disk. Each open browser then shows an empty page with no history and no developer tools.
  virtual void ClearBrowsingData() = 0;
};
