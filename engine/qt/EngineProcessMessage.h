// A named message with an argument list, exchanged between the browser side and the page side.
#pragma once

#include "cef_process_message.h"

class EngineProcessMessage : public CefProcessMessage {
 public:
  explicit EngineProcessMessage(CefString name);
  bool IsValid() override { return true; }
  CefString GetName() override { return FName; }
  CefRefPtr<CefListValue> GetArgumentList() override { return FArguments; }

 private:
  CefString FName;
  CefRefPtr<CefListValue> FArguments;
};
