// A script value as the engines hand it to native handlers: plain data, no engine inside.
#pragma once

#include <map>
#include <mutex>

#include "cef_v8.h"
#include "cef_types.h"

class TV8Value : public CefV8Value {
 public:
  enum class Kind { Undefined, Null, Bool, Int, Double, String, Object, Function };

  static CefRefPtr<TV8Value> Undefined();
  static CefRefPtr<TV8Value> Null();
  static CefRefPtr<TV8Value> Bool(bool value);
  static CefRefPtr<TV8Value> Int(int value);
  static CefRefPtr<TV8Value> Double(double value);
  static CefRefPtr<TV8Value> String(const CefString& value);
  static CefRefPtr<TV8Value> Object(CefRefPtr<CefBaseRefCounted> userData);
  static CefRefPtr<TV8Value> Function(const CefString& name, CefRefPtr<CefV8Handler> handler);

  Kind GetKind() const { return FKind; }
  // Member names in insertion order (script objects list their keys that way).
  std::vector<CefString> GetKeys();

  bool IsValid() override { return true; }
  bool IsUndefined() override { return FKind == Kind::Undefined; }
  bool IsNull() override { return FKind == Kind::Null; }
  bool IsBool() override { return FKind == Kind::Bool; }
  bool IsInt() override { return FKind == Kind::Int; }
  bool IsDouble() override { return FKind == Kind::Double || FKind == Kind::Int; }
  bool IsString() override { return FKind == Kind::String; }
  bool IsObject() override { return FKind == Kind::Object || FKind == Kind::Function; }
  bool IsFunction() override { return FKind == Kind::Function; }
  bool GetBoolValue() override { return FBool; }
  int GetIntValue() override { return FInt; }
  double GetDoubleValue() override { return FKind == Kind::Int ? FInt : FDouble; }
  CefString GetStringValue() override { return FString; }
  CefRefPtr<CefBaseRefCounted> GetUserData() override { return FUserData; }
  bool HasValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value) override;
  CefString GetFunctionName() override { return FKind == Kind::Function ? FString : CefString(); }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return FHandler; }

 private:
  explicit TV8Value(Kind kind) : FKind(kind) {}

  const Kind FKind;
  bool FBool = false;
  int FInt = 0;
  double FDouble = 0;
  CefString FString;  // the text, or a function's name
  CefRefPtr<CefBaseRefCounted> FUserData;
  CefRefPtr<CefV8Handler> FHandler;
  std::mutex FMembersLock;
  std::vector<std::pair<CefString, CefRefPtr<CefV8Value>>> FMembers;
};
