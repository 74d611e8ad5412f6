// What the window's browser shows, read back from the real engine: script values, the main
// frame's source and text as the engine hands them out, and the bytes a page was served with.
#pragma once

#include <optional>

#include <QString>
#include <QVariant>

#include "cef_browser.h"

class CdpClient;
class QWebEngineView;

namespace PageProbe {

constexpr int kTimeoutMs = 20000;

// The engine's view of the browser (its window).
QWebEngineView* ViewOf(CefRefPtr<CefBrowser> browser);
// The value of a script expression in the main frame; invalid when no answer came.
QVariant Evaluate(CefRefPtr<CefBrowser> browser, const QString& script, int timeoutMs = kTimeoutMs);
QVariant Evaluate(QWebEngineView* view, const QString& script, int timeoutMs = kTimeoutMs);
// The main frame's source (GetSource) or text (GetText), as the engine delivers it.
std::optional<QString> Content(CefRefPtr<CefBrowser> browser, bool source, int timeoutMs = kTimeoutMs);
// The body the attached page's main document was served with (DevTools protocol).
std::optional<QString> ServedDocument(CdpClient& client, QString* error);

}  // namespace PageProbe
