#include "CefWrappers.h"

#include "CefLib.h"

bool CefRegisterSchemeHandlerFactory(const CefString& schemeName, const CefString& domainName,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
  auto fn = CefApi().cef_register_scheme_handler_factory;
  return fn && fn(&schemeName, &domainName, factory.get()) != 0;
}

CefRefPtr<CefBrowser> CefBrowserHostCreateBrowserSync(const CefWindowInfo& windowInfo,
                                                      CefRefPtr<CefClient> client,
                                                      const CefString& url,
                                                      const CefBrowserSettings& settings) {
  auto fn = CefApi().cef_browser_host_create_browser_sync;
  if (!fn) return nullptr;
  return CefRefPtr<CefBrowser>::Adopt(fn(&windowInfo, client.get(), &url, &settings, nullptr));
}

CefRefPtr<CefProcessMessage> CefProcessMessageCreate(const CefString& name) {
  auto fn = CefApi().cef_process_message_create;
  if (!fn) return nullptr;
  return CefRefPtr<CefProcessMessage>::Adopt(fn(&name));
}

bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler) {
  auto fn = CefApi().cef_register_extension;
  return fn && fn(&extensionName, &javascriptCode, handler.get()) != 0;
}

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  auto fn = CefApi().cef_parse_url;
  return fn && fn(&url, &parts) != 0;
}

bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  auto fn = CefApi().cef_create_url;
  return fn && fn(&parts, &url) != 0;
}

void CefDoMessageLoopWork() {
  if (auto fn = CefApi().cef_do_message_loop_work) fn();
}

namespace {

template <class Fn, class... Args>
CefRefPtr<CefV8Value> CreateValue(Fn fn, Args... args) {
  if (!fn) return nullptr;
  return CefRefPtr<CefV8Value>::Adopt(fn(args...));
}

}  // namespace

CefRefPtr<CefV8Value> CefV8ValueCreateUndefined() {
  return CreateValue(CefApi().cef_v8value_create_undefined);
}
CefRefPtr<CefV8Value> CefV8ValueCreateNull() {
  return CreateValue(CefApi().cef_v8value_create_null);
}
CefRefPtr<CefV8Value> CefV8ValueCreateBool(bool value) {
  return CreateValue(CefApi().cef_v8value_create_bool, value ? 1 : 0);
}
CefRefPtr<CefV8Value> CefV8ValueCreateInt(int value) {
  return CreateValue(CefApi().cef_v8value_create_int, value);
}
CefRefPtr<CefV8Value> CefV8ValueCreateDouble(double value) {
  return CreateValue(CefApi().cef_v8value_create_double, value);
}
CefRefPtr<CefV8Value> CefV8ValueCreateString(const CefString& value) {
  return CreateValue(CefApi().cef_v8value_create_string, &value);
}
CefRefPtr<CefV8Value> CefV8ValueCreateObject(CefRefPtr<CefBaseRefCounted> userData) {
  return CreateValue(CefApi().cef_v8value_create_object, userData.get());
}
CefRefPtr<CefV8Value> CefV8ValueCreateFunction(const CefString& name,
                                               CefRefPtr<CefV8Handler> handler) {
  return CreateValue(CefApi().cef_v8value_create_function, &name, handler.get());
}

CefRefPtr<CefV8Context> CefV8ContextGetCurrentContext() {
  auto fn = CefApi().cef_v8context_get_current_context;
  if (!fn) return nullptr;
  return CefRefPtr<CefV8Context>::Adopt(fn());
}
