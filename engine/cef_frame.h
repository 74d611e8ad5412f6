#pragma once

#include <cstdint>

#include "cef_string_visitor.h"

class CefBrowser;

// The outcome of CefFrame::CheckReachable.
class CefReachCallback : public virtual CefBaseRefCounted {
 public:
  // answered: some HTTP answer came (any status); false: the request failed or took too long.
  virtual void OnReached(bool answered) = 0;
};

class CefFrame : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  virtual CefString GetName() = 0;
  virtual int64_t GetIdentifier() = 0;
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;

  virtual void LoadURL(const CefString& url) = 0;
  // Shows string_val as the document found under url.
  virtual void LoadString(const CefString& string_val, const CefString& url) = 0;
  virtual void GetSource(CefRefPtr<CefStringVisitor> visitor) = 0;
  virtual void GetText(CefRefPtr<CefStringVisitor> visitor) = 0;
  virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                 int start_line) = 0;
  // Asks, from the frame's document and leaving it as it is, whether url answers at all: a
  // HEAD request without cookies, no navigation. The callback hears once, on the browser's
  // thread; not at all when the document goes first.
  virtual void CheckReachable(const CefString& url, CefRefPtr<CefReachCallback> callback) = 0;
};
