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
