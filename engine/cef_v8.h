#pragma once

#include <vector>

#include "cef_base.h"

class CefBrowser;
class CefV8Handler;
class CefV8Value;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

// A script context of a frame.
class CefV8Context : public virtual CefBaseRefCounted {
 public:
  // The browser whose page the context belongs to; null when it has none.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
};
class CefV8Exception : public virtual CefBaseRefCounted {};
class CefV8StackTrace : public virtual CefBaseRefCounted {};

// A script value handed between the page's script engine and native code.
class CefV8Value : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsString() = 0;
  virtual bool IsObject() = 0;
  virtual bool IsFunction() = 0;
  virtual bool GetBoolValue() = 0;
  virtual int GetIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefString GetStringValue() = 0;
  // Native data attached when the object was created; empty for script objects.
  virtual CefRefPtr<CefBaseRefCounted> GetUserData() = 0;
  virtual bool HasValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value) = 0;
  virtual CefString GetFunctionName() = 0;
  virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
};

// Native side of `native function` declarations in an extension.
class CefV8Handler : public virtual CefBaseRefCounted {
 public:
  // True when handled; retval/exception are set only then.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) {
    return false;
  }
};
