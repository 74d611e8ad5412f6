#include "TV8Value.h"

#include <algorithm>

CefRefPtr<TV8Value> TV8Value::Undefined() { return new TV8Value(Kind::Undefined); }
CefRefPtr<TV8Value> TV8Value::Null() { return new TV8Value(Kind::Null); }

CefRefPtr<TV8Value> TV8Value::Bool(bool value) {
  CefRefPtr<TV8Value> v = new TV8Value(Kind::Bool);
  v->FBool = value;
  return v;
}

CefRefPtr<TV8Value> TV8Value::Int(int value) {
  CefRefPtr<TV8Value> v = new TV8Value(Kind::Int);
  v->FInt = value;
  return v;
}

CefRefPtr<TV8Value> TV8Value::Double(double value) {
  CefRefPtr<TV8Value> v = new TV8Value(Kind::Double);
  v->FDouble = value;
  return v;
}

CefRefPtr<TV8Value> TV8Value::String(const CefString& value) {
  CefRefPtr<TV8Value> v = new TV8Value(Kind::String);
  v->FString = value;
  return v;
}

CefRefPtr<TV8Value> TV8Value::Object(CefRefPtr<CefBaseRefCounted> userData) {
  CefRefPtr<TV8Value> v = new TV8Value(Kind::Object);
  v->FUserData = std::move(userData);
  return v;
}

CefRefPtr<TV8Value> TV8Value::Function(const CefString& name, CefRefPtr<CefV8Handler> handler) {
  CefRefPtr<TV8Value> v = new TV8Value(Kind::Function);
  v->FString = name;
  v->FHandler = std::move(handler);
  return v;
}

std::vector<CefString> TV8Value::GetKeys() {
  std::lock_guard lock(FMembersLock);
  std::vector<CefString> keys;
  for (auto& member : FMembers) keys.push_back(member.first);
  return keys;
}

bool TV8Value::HasValue(const CefString& key) { return GetValue(key) != nullptr; }

CefRefPtr<CefV8Value> TV8Value::GetValue(const CefString& key) {
  std::lock_guard lock(FMembersLock);
  auto it = std::find_if(FMembers.begin(), FMembers.end(),
                         [&](auto& member) { return member.first == key; });
  return it == FMembers.end() ? nullptr : it->second;
}

bool TV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value) {
  if (!IsObject() || !value) return false;
  std::lock_guard lock(FMembersLock);
  auto it = std::find_if(FMembers.begin(), FMembers.end(),
                         [&](auto& member) { return member.first == key; });
  if (it != FMembers.end())
    it->second = value;
  else
    FMembers.emplace_back(key, value);
  return true;
}
