// The engine library's owner of everything process-wide: settings, the application's handlers,
// the profile, the scheme handler factories, the live browsers and the queue of notifications.
// The C entry points reach it as the one instance; the browsers and their parts get what they
// need from it at construction, through EngineOwner.
#pragma once

#include <memory>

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
class EngineSessionSweeper;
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
  void StartNewSession() override;

  bool RegisterSchemeHandlerFactory(const QString& scheme, const QString& domain,
                                    CefRefPtr<CefSchemeHandlerFactory> factory);

 private:
  EngineContext() = default;
  ~EngineContext();
  void InstallSchemeHandler(const QString& scheme);
  // One browser process at a time may use a cache folder; false (and why on stderr) when
  // another one holds it.
  bool LockCache();
  // The folder of the browsing session this run goes on with (the newest one left), or of a new
  // one on a clean start; everything else in the cache folder goes.
  void ChooseSessionFolder(bool cleanStart);
  // Removes every entry of the cache folder but the lock and the current session's folder.
  void SweepCacheFolder() const;
  // The current session's folder name, which sweeps keep.
  QString SessionFolderName() const;

  bool FSchemesRegistered = false;
  bool FInitialized = false;
  bool FShutDown = false;
  bool FWebKitInitialized = false;
  QString FCachePath;  // absolute; empty: nothing is stored on disk
  // The current browsing session's storage and HTTP cache: a folder of its own below the cache
  // folder, so that a new session never meets the files of the old one.
  QString FSessionPath;
  int FSessionNumber = 0;
  int FProfileCount = 0;
  // Holds the cache folder's lock until the process ends: Chromium closes its disk cache only
  // while the process winds down, after shutdown.
  int FCacheLockFd = -1;
  CefRefPtr<CefApp> FApp;
  CefRefPtr<CefRenderProcessHandler> FRenderHandler;
  QPointer<QWebEngineProfile> FProfile;
  EngineSchemeHandler* FSchemeHandler = nullptr;  // owned by the profile
  EngineDownloads* FDownloads = nullptr;          // owned by the profile
  // Made at the first session switch, when the event loop runs; gone at shutdown.
  std::unique_ptr<EngineSessionSweeper> FSweeper;
  QStringList FInstalledSchemes;
  EngineSchemeFactories FFactories;
  EngineBrowsers FBrowsers;
  EngineEventQueue FEvents;
  EngineScriptBridge FBridge;
  EngineStringStore FStrings;
};
