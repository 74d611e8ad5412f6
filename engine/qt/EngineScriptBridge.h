// Script extensions on an engine whose renderers cannot run our code: each extension's source is
// installed into every frame at document creation, and its `native function`s call back into
// this process through the page's prompt channel, marked so that page text cannot hit it by
// accident. Native handlers run here, on the main thread.
#pragma once

#include <map>
#include <vector>

#include <QJsonObject>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineProfile>
#include <QString>

#include "cef_v8.h"

class QWebEngineProfile;

class EngineScriptBridge {
 public:
  static EngineScriptBridge& Instance();

  // Adds an extension for every document created from now on; false for a bad name or handler.
  bool RegisterExtension(const CefString& name, const CefString& code,
                         CefRefPtr<CefV8Handler> handler);

  // Present and future extensions are installed into this profile's documents.
  void Attach(QWebEngineProfile* profile);
  // ... and into this page's own scripts as well. For a page whose render process ended: Qt
  // WebEngine never hands profile-wide scripts to the process that replaces it, while a page's
  // own go to every frame it creates. Each extension runs once per document either way.
  void AttachToPage(QWebEnginePage* page);
  // Forgets profiles and the values pages held (at engine shutdown).
  void Reset();

  // A prompt from a page: true when it was a bridge call (answered in *result, null when the
  // call was not handled); false leaves the prompt to the engine's own dialog.
  bool HandlePrompt(const QString& message, const QString& defaultValue, QString* result);

  // The page-side script of an extension (public for tests).
  QString PageScript(int extensionIndex) const;

  static constexpr qsizetype kMaxRequestLength = 1 << 20;
  static constexpr size_t kMaxLiveValues = 20000;

 private:
  EngineScriptBridge();

  struct Extension {
    CefString Name;
    CefString Code;
    CefRefPtr<CefV8Handler> Handler;
  };

  QWebEngineScript Script(int extensionIndex) const;
  static void Replace(QWebEngineScriptCollection& scripts, const QWebEngineScript& script);
  // Into every profile and page attached.
  void Install(int extensionIndex);
  QJsonObject Call(const QJsonObject& request);
  CefRefPtr<CefV8Value> FromJson(const QJsonObject& value);
  CefRefPtr<CefV8Value> Receiver(const QJsonObject& value);
  QJsonObject ToJson(CefRefPtr<CefV8Value> value, int depth);
  qint64 Keep(CefRefPtr<CefV8Value> value);

  QString FMarker;
  QString FCallName;
  std::vector<Extension> FExtensions;
  std::vector<QPointer<QWebEngineProfile>> FProfiles;
  std::vector<QPointer<QWebEnginePage>> FPages;
  // Native objects and functions handed to pages, by the id the page holds.
  std::map<qint64, CefRefPtr<CefV8Value>> FValues;
  qint64 FNextId = 1;
};
