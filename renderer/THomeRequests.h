// Requests a page's scripts make to the host "home" (XMLHttpRequest, fetch) are addressed to the
// search host before they leave the page, as the window's request rewrite does for every other
// request. The window's rewrite turns a request into a redirect, and Qt WebEngine 6.10's
// redirects carry no CORS headers, so Chromium stops a script's cross-origin request at that
// redirect before it is sent; addressed from the start, it is sent as on the other engines.
#pragma once

#include <QString>

#include "cef_base.h"

namespace THomeRequests {

// The script that readdresses them, run in every document before the page's own scripts.
CefString ExtensionSource(const QString& searchHost);

// Registers it for every document; the engine's answer is returned.
bool Register(const QString& searchHost);

}  // namespace THomeRequests
