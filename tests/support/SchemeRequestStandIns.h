// The request, response and callback a resource handler is given, as plain objects: they let a
// test or a fuzz target play the engine's part for a scheme handler without any engine.
// Header only, on the engine interface alone, so the fuzz build (its own, with clang) can use it.
#pragma once

#include <QString>

#include <atomic>

#include "cef_callback.h"
#include "cef_request.h"
#include "cef_response.h"

// A GET of the main frame's document at `url`.
class TestRequest : public CefRequest {
 public:
  explicit TestRequest(const QString& url) : FUrl(url.toStdU16String()) {}
  bool IsReadOnly() override { return true; }
  CefString GetURL() override { return FUrl; }
  void SetURL(const CefString& url) override { FUrl = url; }
  CefString GetMethod() override { return u"GET"; }
  cef_resource_type_t GetResourceType() override { return RT_MAIN_FRAME; }
  cef_transition_type_t GetTransitionType() override { return TT_LINK; }
  void SetHeaderByName(const CefString&, const CefString&, bool) override {}

 private:
  CefString FUrl;
};

// Keeps what the handler sets, to be read back.
class TestResponse : public CefResponse {
 public:
  int GetStatus() override { return FStatus; }
  void SetStatus(int status) override { FStatus = status; }
  CefString GetStatusText() override { return FStatusText; }
  void SetStatusText(const CefString& text) override { FStatusText = text; }
  CefString GetMimeType() override { return FMimeType; }
  void SetMimeType(const CefString& type) override { FMimeType = type; }

 private:
  int FStatus = 0;
  CefString FStatusText, FMimeType;
};

// Counts the handler's answers; a handler may give them from another thread.
class TestCallback : public CefCallback {
 public:
  void Continue() override { ++continues; }
  void Cancel() override { ++cancels; }
  std::atomic<int> continues{0}, cancels{0};
};
