#include "EngineContext.h"

#include "EngineScriptBridge.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QtWebEngineCore/private/qtwebenginecoreglobal_p.h>

#include "EngineBrowser.h"
#include "EngineCommandLine.h"
#include "EngineDownloads.h"
#include "EngineLog.h"
#include "EngineSchemeHandler.h"
#include "EngineSchemeRegistrar.h"
#include "EngineString.h"

EngineContext& EngineContext::Instance() {
  static EngineContext context;
  return context;
}

void EngineContext::RegisterSchemes(CefRefPtr<CefApp> app) {
  if (FSchemesRegistered) return;
  FSchemesRegistered = true;
  CefRefPtr<EngineSchemeRegistrar> registrar = new EngineSchemeRegistrar;
  if (app) app->OnRegisterCustomSchemes(registrar);
  // Generated pages (LoadString) are served under this scheme; like local files, ordinary web
  // pages must not read them.
  if (QWebEngineUrlScheme::schemeByName(kStringScheme).name() != kStringScheme)
    registrar->AddCustomScheme(toCef(QString::fromLatin1(kStringScheme)), false, true, false);
}

int EngineContext::ExecuteProcess(int argc, char** argv, CefRefPtr<CefApp> app) {
  RegisterSchemes(app);
  if (!EngineCommandLine::IsSubProcess(argc, argv)) return -1;

  // Chromium rewrites argv for its process title; the application object gets its own copy.
  std::vector<QByteArray> copies;
  std::vector<char*> qtArgv;
  for (int i = 0; i < argc; ++i) copies.emplace_back(argv[i]);
  for (auto& c : copies) qtArgv.push_back(c.data());
  qtArgv.push_back(nullptr);
  int qtArgc = argc;
  QCoreApplication application(qtArgc, qtArgv.data());
  return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
}

bool EngineContext::Initialize(int argc, char** argv, const cef_settings_t& settings,
                               CefRefPtr<CefApp> app) {
  if (FInitialized || FShutDown) return false;
  RegisterSchemes(app);
  FApp = app;
  FRenderHandler = app ? app->GetRenderProcessHandler() : nullptr;

  // Every engine process runs this same program.
  const QString exe = EngineCommandLine::ExecutablePath();
  if (!exe.isEmpty()) qputenv("QTWEBENGINEPROCESS_PATH", exe.toLocal8Bit());

  // Chromium gets the program's whole command line; the engine's own switches go first so
  // that the same switch typed by the user wins.
  QStringList flags;
  if (settings.single_process) flags << QStringLiteral("--single-process");
  if (settings.log_severity == LOGSEVERITY_DISABLE) flags << QStringLiteral("--log-level=3");
  QString joined = EngineCommandLine::Join(flags);
  const QString inherited = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!inherited.isEmpty()) joined += QLatin1Char(' ') + inherited;
  QStringList programArgs;
  for (int i = 1; i < argc && argv; ++i) programArgs << QString::fromLocal8Bit(argv[i]);
  if (!programArgs.isEmpty()) joined += QLatin1Char(' ') + EngineCommandLine::Join(programArgs);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", joined.trimmed().toLocal8Bit());

  // The DevTools protocol is served on the loopback interface only.
  if (settings.remote_debugging_port > 0 && settings.remote_debugging_port < 65536)
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING",
            QByteArrayLiteral("127.0.0.1:") + QByteArray::number(settings.remote_debugging_port));

  if (settings.log_severity == LOGSEVERITY_DISABLE) EngineLog::Disable();

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  // A relative cache path is taken from the working folder at start.
  const QString cache = toQt(settings.cache_path);
  FCachePath = cache.isEmpty() ? QString() : QDir::current().absoluteFilePath(cache);
  FInitialized = true;
  return true;
}

QWebEngineProfile* EngineContext::Profile() {
  if (FProfile) return FProfile;
  if (!FInitialized || FShutDown || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return nullptr;
  QWebEngineProfile* profile;
  if (FCachePath.isEmpty()) {
    profile = new QWebEngineProfile;
  } else {
    profile = new QWebEngineProfile(QStringLiteral("quessel"));
    profile->setPersistentStoragePath(FCachePath);
    profile->setCachePath(FCachePath);
  }
  FProfile = profile;
  EngineScriptBridge::Instance().Attach(profile);
  FSchemeHandler = new EngineSchemeHandler(profile);
  FDownloads = new EngineDownloads(profile);
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, FDownloads,
                   &EngineDownloads::OnDownloadRequested);
  FInstalledSchemes.clear();
  InstallSchemeHandler(QString::fromLatin1(kStringScheme));
  for (const Factory& f : FFactories) InstallSchemeHandler(f.Scheme);
  return profile;
}

void EngineContext::InstallSchemeHandler(const QString& scheme) {
  if (!FProfile || FInstalledSchemes.contains(scheme)) return;
  FInstalledSchemes << scheme;
  FProfile->installUrlSchemeHandler(scheme.toLatin1(), FSchemeHandler);
}

void EngineContext::BeforeFirstPage() {
  if (FWebKitInitialized) return;
  FWebKitInitialized = true;
  if (FRenderHandler) FRenderHandler->OnWebKitInitialized();
}

bool EngineContext::RegisterSchemeHandlerFactory(const QString& scheme, const QString& domain,
                                                 CefRefPtr<CefSchemeHandlerFactory> factory) {
  const QString name = scheme.toLower();
  // Qt WebEngine serves only schemes declared before start-up through custom handlers.
  if (name.isEmpty() || FShutDown ||
      QWebEngineUrlScheme::schemeByName(name.toLatin1()).name() != name.toLatin1())
    return false;
  std::erase_if(FFactories, [&](const Factory& f) {
    return f.Scheme == name && f.Domain.compare(domain, Qt::CaseInsensitive) == 0;
  });
  if (!factory) return true;
  FFactories.push_back({name, domain, factory});
  InstallSchemeHandler(name);
  return true;
}

CefRefPtr<CefSchemeHandlerFactory> EngineContext::FindFactory(const QString& scheme,
                                                              const QString& host) const {
  CefRefPtr<CefSchemeHandlerFactory> any;
  for (const Factory& f : FFactories) {
    if (f.Scheme != scheme) continue;
    if (f.Domain.compare(host, Qt::CaseInsensitive) == 0) return f.Handler;
    if (f.Domain.isEmpty()) any = f.Handler;
  }
  return any;
}

bool EngineContext::ServesStrings(const QString& scheme) const {
  return scheme == QLatin1String(kStringScheme) ||
         std::any_of(FFactories.begin(), FFactories.end(),
                     [&](const Factory& f) { return f.Scheme == scheme; });
}

void EngineContext::AddBrowser(CefRefPtr<EngineBrowser> browser) { FBrowsers.push_back(browser); }

void EngineContext::RemoveBrowser(EngineBrowser* browser) {
  std::erase_if(FBrowsers, [&](const CefRefPtr<EngineBrowser>& b) { return b.get() == browser; });
}

CefRefPtr<EngineBrowser> EngineContext::BrowserForPage(const QWebEnginePage* page) const {
  if (!page) return nullptr;
  for (const auto& b : FBrowsers)
    if (b->Page() == page) return b;
  return nullptr;
}

void EngineContext::Shutdown() {
  if (!FInitialized || FShutDown) return;
  // Pages go before their profile, and everything before the application object.
  const auto browsers = FBrowsers;
  for (const auto& b : browsers) b->Destroy();
  FBrowsers.clear();
  FEvents.Clear();
  EngineScriptBridge::Instance().Reset();
  delete FProfile.data();
  FProfile = nullptr;
  FSchemeHandler = nullptr;
  FDownloads = nullptr;
  FFactories.clear();
  FStrings.Clear();
  FRenderHandler = nullptr;
  FApp = nullptr;
  FShutDown = true;
}
