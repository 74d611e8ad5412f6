// The script-value entry points; the same in every engine library.
#include "TV8Value.h"
#include "cef_capi.h"

#define QUESSEL_EXPORT extern "C" __attribute__((visibility("default")))

QUESSEL_EXPORT CefV8Value* cef_v8value_create_undefined() {
  return TV8Value::Undefined().Detach();
}
QUESSEL_EXPORT CefV8Value* cef_v8value_create_null() { return TV8Value::Null().Detach(); }
QUESSEL_EXPORT CefV8Value* cef_v8value_create_bool(int value) {
  return TV8Value::Bool(value != 0).Detach();
}
QUESSEL_EXPORT CefV8Value* cef_v8value_create_int(int value) {
  return TV8Value::Int(value).Detach();
}
QUESSEL_EXPORT CefV8Value* cef_v8value_create_double(double value) {
  return TV8Value::Double(value).Detach();
}
QUESSEL_EXPORT CefV8Value* cef_v8value_create_string(const cef_string_t* value) {
  return TV8Value::String(value ? *value : CefString()).Detach();
}
QUESSEL_EXPORT CefV8Value* cef_v8value_create_object(CefBaseRefCounted* user_data) {
  return TV8Value::Object(user_data).Detach();
}
QUESSEL_EXPORT CefV8Value* cef_v8value_create_function(const cef_string_t* name,
                                                      CefV8Handler* handler) {
  if (!name || name->empty() || !handler) return nullptr;
  return TV8Value::Function(*name, handler).Detach();
}
