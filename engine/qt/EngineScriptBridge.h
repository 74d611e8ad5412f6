// Script extensions on an engine whose renderers cannot run our code: the extensions' sources
// are installed into every frame at document creation, after a runtime (bridge/runtime.js), and
// their `native function`s call back into this process through the page's prompt channel,
// marked so that page text cannot hit it by accident. Native handlers run here, on the main
// thread. The values handed to a document are kept for that document only (BridgeDocuments).
#pragma once

#include <vector>

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include "bridge/BridgeCodec.h"
#include "bridge/BridgeDocuments.h"
#include "cef_browser.h"
#include "cef_v8.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineScript;
class QWebEngineScriptCollection;

class EngineScriptBridge {
 public:
  EngineScriptBridge();
  EngineScriptBridge(const EngineScriptBridge&) = delete;
  EngineScriptBridge& operator=(const EngineScriptBridge&) = delete;

  // Adds an extension for every document created from now on; false for a bad name or handler.
  bool RegisterExtension(const CefString& name, const CefString& code,
                         CefRefPtr<CefV8Handler> handler);

  // Present and future extensions are installed into this profile's documents.
  void Attach(QWebEngineProfile* profile);
  // ... and into this page's own scripts as well. For a page whose render process ended: Qt
  // WebEngine never hands profile-wide scripts to the process that replaces it, while a page's
  // own go to every frame it creates. Each extension runs once per document either way.
  void AttachToPage(QWebEnginePage* page);
  // The page's documents have gone (the page itself, or its render process).
  void ForgetPage(const void* page);
  // Forgets profiles and the values pages held (at engine shutdown).
  void Reset();

  // A prompt from a document of page with that origin: true when it was a bridge call (answered
  // in *result, null when the call was not handled); false leaves the prompt to the engine's own
  // dialog.
  bool HandlePrompt(const void* page, const QString& origin, const QString& message,
                    const QString& defaultValue, QString* result);

  // The browser whose page makes the call now (its native handlers ask); returns the one before,
  // for calls that nest.
  CefRefPtr<CefBrowser> SetCaller(CefRefPtr<CefBrowser> browser);
  CefRefPtr<CefBrowser> Caller() const { return FCaller; }

  // The page-side script of all extensions (public for tests).
  QString PageScript() const;

 private:
  struct Extension {
    CefString Name;
    CefString Code;
    CefRefPtr<CefV8Handler> Handler;
  };

  QWebEngineScript Script() const;
  static void Replace(QWebEngineScriptCollection& scripts, const QWebEngineScript& script);
  // Into every profile and page attached.
  void Install();
  QString ExtensionScript(int extensionIndex) const;
  // The answer; empty when the call was not handled.
  QJsonObject Call(const void* page, const QString& origin, const BridgeRequest& request);

  const QString FMarker;
  // Names in the page's global scope that pages cannot guess.
  const QString FCallName;
  const QString FOnceName;
  std::vector<Extension> FExtensions;
  std::vector<QPointer<QWebEngineProfile>> FProfiles;
  std::vector<QPointer<QWebEnginePage>> FPages;
  BridgeDocuments FDocuments;
  CefRefPtr<CefBrowser> FCaller;
};
