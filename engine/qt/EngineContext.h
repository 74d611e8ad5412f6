// Process-wide state of the engine library: settings, the application's handlers, the profile,
// the scheme handler factories, the live browsers and the queue of notifications.
#pragma once

#include <vector>

#include <QPointer>
#include <QString>

#include "EngineEventQueue.h"
#include "EngineStringStore.h"
#include "cef_app.h"
#include "cef_types.h"

class QWebEngineProfile;
class QWebEnginePage;
class EngineBrowser;
class EngineDownloads;
class EngineSchemeHandler;

class EngineContext {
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
  QWebEngineProfile* Profile();

  EngineEventQueue& Events() { return FEvents; }
  EngineStringStore& Strings() { return FStrings; }
  CefRefPtr<CefRenderProcessHandler> RenderHandler() const { return FRenderHandler; }
  // Runs the render-process handler's start-up once, before the first page exists.
  void BeforeFirstPage();

  bool RegisterSchemeHandlerFactory(const QString& scheme, const QString& domain,
                                    CefRefPtr<CefSchemeHandlerFactory> factory);
  CefRefPtr<CefSchemeHandlerFactory> FindFactory(const QString& scheme, const QString& host) const;
  // True when LoadString content under this scheme is served by the engine's own handler.
  bool ServesStrings(const QString& scheme) const;

  int NextBrowserId() { return FNextBrowserId++; }
  void AddBrowser(CefRefPtr<EngineBrowser> browser);
  void RemoveBrowser(EngineBrowser* browser);
  CefRefPtr<EngineBrowser> BrowserForPage(const QWebEnginePage* page) const;

  // The scheme the engine serves LoadString pages under when the program uses it.
  static constexpr const char* kStringScheme = "source";

 private:
  EngineContext() = default;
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
  struct Factory {
    QString Scheme;
    QString Domain;
    CefRefPtr<CefSchemeHandlerFactory> Handler;
  };
  std::vector<Factory> FFactories;
  std::vector<CefRefPtr<EngineBrowser>> FBrowsers;
  int FNextBrowserId = 1;
  EngineEventQueue FEvents;
  EngineStringStore FStrings;
};
