// Thin wrappers over the engine's C entry points; each does nothing (false / none)
// while the engine library is not loaded.
#pragma once

#include "cef_capi.h"

bool CefRegisterSchemeHandlerFactory(const CefString& schemeName, const CefString& domainName,
                                     CefRefPtr<CefSchemeHandlerFactory> factory);
CefRefPtr<CefBrowser> CefBrowserHostCreateBrowserSync(const CefWindowInfo& windowInfo,
                                                      CefRefPtr<CefClient> client,
                                                      const CefString& url,
                                                      const CefBrowserSettings& settings);
CefRefPtr<CefProcessMessage> CefProcessMessageCreate(const CefString& name);
bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler);
bool CefParseURL(const CefString& url, CefURLParts& parts);
bool CefCreateURL(const CefURLParts& parts, CefString& url);
void CefDoMessageLoopWork();

// Script values (the engine's V8 value constructors).
CefRefPtr<CefV8Value> CefV8ValueCreateUndefined();
CefRefPtr<CefV8Value> CefV8ValueCreateNull();
CefRefPtr<CefV8Value> CefV8ValueCreateBool(bool value);
CefRefPtr<CefV8Value> CefV8ValueCreateInt(int value);
CefRefPtr<CefV8Value> CefV8ValueCreateDouble(double value);
CefRefPtr<CefV8Value> CefV8ValueCreateString(const CefString& value);
CefRefPtr<CefV8Value> CefV8ValueCreateObject(CefRefPtr<CefBaseRefCounted> userData);
CefRefPtr<CefV8Value> CefV8ValueCreateFunction(const CefString& name,
                                               CefRefPtr<CefV8Handler> handler);

// The script context of the native call that runs now; none outside one.
CefRefPtr<CefV8Context> CefV8ContextGetCurrentContext();
