// The engine library's owner of everything process-wide: settings, the application's handlers,
// the profile, the scheme handler factories, the live browsers and the queue of notifications.
// The C entry points reach it as the one instance; the browsers and their parts get what they
// need from it at construction, through EngineOwner.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include "EngineBrowsers.h"
#include "EngineEventQueue.h"
#include "EngineOwner.h"
#include "EngineSchemeFactories.h"
#include "EngineScriptBridge.h"
#include "EngineStringStore.h"
#include "cef_app.h"
#include "cef_types.h"

class QWebEngineProfile;
class EngineDownloads;
class EngineSchemeHandler;

class EngineContext : public EngineOwner {
 public:
  static EngineContext& Instance();

  // Custom schemes (the application's and the engine's own), once per process, before any
  // QCoreApplication exists.
  void RegisterSchemes(CefRefPtr<CefApp> app);
  int ExecuteProcess(int argc, char** argv, CefRefPtr<CefApp> app);
  bool Initialize(int argc, char** argv, const cef_settings_t& settings, CefRefPtr<CefApp> app);
  void Shutdown();
  bool IsInitialized() const { return FInitialized; }

  // The one profile, created once a QApplication exists; null before (and after shutdown).
  QWebEngineProfile* Profile() override;
  EngineEventQueue& Events() override { return FEvents; }
  EngineStringStore& Strings() override { return FStrings; }
  const EngineSchemeFactories& Factories() const override { return FFactories; }
  CefRefPtr<CefRenderProcessHandler> RenderHandler() const override { return FRenderHandler; }
  EngineScriptBridge& Bridge() override { return FBridge; }
  void BeforeFirstPage() override;
  int NextBrowserId() override { return FBrowsers.NextId(); }
  void BrowserCreated(const CefRefPtr<EngineBrowser>& browser) override { FBrowsers.Add(browser); }
  void BrowserClosed(const EngineBrowser* browser) override { FBrowsers.Remove(browser); }

  bool RegisterSchemeHandlerFactory(const QString& scheme, const QString& domain,
                                    CefRefPtr<CefSchemeHandlerFactory> factory);

 private:
  EngineContext() = default;
  ~EngineContext() = default;
  void InstallSchemeHandler(const QString& scheme);
  // One browser process at a time may use a cache folder; false (and why on stderr) when
  // another one holds it.
  bool LockCache();

  bool FSchemesRegistered = false;
  bool FInitialized = false;
  bool FShutDown = false;
  bool FWebKitInitialized = false;
  QString FCachePath;  // absolute; empty: nothing is stored on disk
  int FCacheLockFd = -1;  // holds the cache folder's lock while open
  CefRefPtr<CefApp> FApp;
  CefRefPtr<CefRenderProcessHandler> FRenderHandler;
  QPointer<QWebEngineProfile> FProfile;
  EngineSchemeHandler* FSchemeHandler = nullptr;  // owned by the profile
  EngineDownloads* FDownloads = nullptr;          // owned by the profile
  QStringList FInstalledSchemes;
  EngineSchemeFactories FFactories;
  EngineBrowsers FBrowsers;
  EngineEventQueue FEvents;
  EngineScriptBridge FBridge;
  EngineStringStore FStrings;
};
