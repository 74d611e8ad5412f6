#include "EngineContext.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include "EngineCommandLine.h"
#include "EngineDownloads.h"
#include "EngineLog.h"
#include "EngineMemory.h"
#include "EngineSceneGraph.h"
#include "EngineProcessMain.h"
#include "EngineSchemeHandler.h"
#include "EngineSchemeRegistrar.h"
#include "EngineSessionSweeper.h"
#include "EngineString.h"

namespace {

// Whether a listening socket could take 127.0.0.1:port now, as Chromium's does (address reuse
// on, so a connection still closing does not count).
bool LoopbackPortFree(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // nothing known: let the engine try
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                    errno != EADDRINUSE;
  ::close(fd);
  return free;
}

constexpr const char* kLockName = "quessel.lock";
const QString kSessionPrefix = QStringLiteral("session-");

}  // namespace

EngineContext::~EngineContext() = default;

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
  const char* strings = EngineSchemeFactories::kStringScheme;
  if (QWebEngineUrlScheme::schemeByName(strings).name() != strings)
    registrar->AddCustomScheme(toCef(QString::fromLatin1(strings)), false, true, false);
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

  // A relative cache path is taken from the working folder at start.
  const QString cache = toQt(settings.cache_path);
  FCachePath = cache.isEmpty() ? QString() : QDir::current().absoluteFilePath(cache);
  if (!LockCache()) return false;
  ChooseSessionFolder(settings.clean_start);

  RegisterSchemes(app);
  FApp = app;
  FRenderHandler = app ? app->GetRenderProcessHandler() : nullptr;

  // Every engine process runs this same program.
  const QString exe = EngineCommandLine::ExecutablePath();
  if (!exe.isEmpty()) qputenv("QTWEBENGINEPROCESS_PATH", exe.toLocal8Bit());

  // Qt WebEngine keeps a page's accessibility tree from the desktop's accessibility bus on
  // Linux unless told otherwise; screen readers need it (Chromium builds it only while an
  // assistive technology is listening).
  qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", QByteArrayLiteral("1"));

  // Chromium gets the program's whole command line; the engine's own switches go first so
  // that the same switch typed by the user wins.
  QStringList flags;
  if (settings.single_process) flags << QStringLiteral("--single-process");
  if (settings.log_severity == LOGSEVERITY_DISABLE) flags << QStringLiteral("--log-level=3");
  // Without a DevTools port there is no DevTools server at all: whoever installed a build or
  // started a run without one relies on it, so the switches that would open one are dropped.
  const bool devTools = settings.remote_debugging_port > 0;
  QStringList refused;
  auto keep = [&](const QStringList& arguments) {
    QStringList kept;
    for (const QString& a : arguments) {
      if (!devTools && EngineCommandLine::IsDevToolsSwitch(a)) refused << a;
      else kept << a;
    }
    return kept;
  };
  QString joined = EngineCommandLine::Join(flags);
  const QString inherited = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!inherited.isEmpty()) {
    if (devTools) joined += QLatin1Char(' ') + inherited;
    else joined += QLatin1Char(' ') + EngineCommandLine::Join(keep(EngineCommandLine::Split(inherited)));
  }
  QStringList programArgs;
  for (int i = 1; i < argc && argv; ++i) programArgs << QString::fromLocal8Bit(argv[i]);
  programArgs = keep(programArgs);
  if (!programArgs.isEmpty()) joined += QLatin1Char(' ') + EngineCommandLine::Join(programArgs);
  // Always set, even empty: Qt WebEngine then takes no switch from the program's arguments.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", joined.trimmed().toLocal8Bit());
  if (!refused.isEmpty())
    std::fprintf(stderr, "Quessel: DevTools is off; ignoring %s\n",
                 qPrintable(refused.join(QLatin1Char(' '))));

  // The DevTools protocol is served on the loopback interface only. Chromium fails silently
  // when the port is taken, so the program looks first and says so; the page works without it.
  // Without a port there is no server, whatever the environment says.
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  if (settings.remote_debugging_port > 0 && settings.remote_debugging_port < 65536) {
    const quint16 port = quint16(settings.remote_debugging_port);
    if (LoopbackPortFree(port))
      qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArrayLiteral("127.0.0.1:") + QByteArray::number(port));
    else
      std::fprintf(stderr, "Quessel: DevTools is unavailable: 127.0.0.1:%u is in use\n", port);
  }

  if (settings.log_severity == LOGSEVERITY_DISABLE) EngineLog::Disable();

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  EngineMemory::KeepLargeBuffersOutOfHeap();

  FInitialized = true;
  return true;
}

bool EngineContext::LockCache() {
  if (FCachePath.isEmpty()) return true;
  // Two browser processes writing one cache corrupt it. The kernel drops the lock with the
  // process, also when it crashes; the holder's process id is in the file for the message.
  if (!QDir().mkpath(FCachePath)) {
    std::fprintf(stderr, "Quessel: cannot create the cache folder %s\n", qPrintable(FCachePath));
    return false;
  }
  const QByteArray path = QFile::encodeName(FCachePath + u'/' + QLatin1String(kLockName));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    QByteArray holder;
    if (fd >= 0) {
      char text[32] = {};
      if (::pread(fd, text, sizeof text - 1, 0) > 0) holder = QByteArray(text).trimmed();
      ::close(fd);
    }
    if (error == EWOULDBLOCK) {
      const QByteArray who = holder.isEmpty() ? QByteArray() : " (process " + holder + ")";
      std::fprintf(stderr,
                   "Quessel: another Quessel%s is already running in this folder and uses its "
                   "cache %s\n",
                   who.constData(), qPrintable(FCachePath));
    } else {
      std::fprintf(stderr, "Quessel: cannot lock the cache folder %s: %s\n",
                   qPrintable(FCachePath), std::strerror(error));
    }
    return false;
  }
  const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
  // Should this fail, only a later instance's message lacks the id.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
  FCacheLockFd = fd;
  return true;
}

void EngineContext::ChooseSessionFolder(bool cleanStart) {
  if (FCachePath.isEmpty()) return;
  const QDir cache(FCachePath);
  int newest = 0;
  for (const QString& name : cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!name.startsWith(kSessionPrefix)) continue;
    bool number = false;
    const int n = name.mid(kSessionPrefix.size()).toInt(&number);
    if (number && n > newest && name == kSessionPrefix + QString::number(n)) newest = n;
  }
  // A crash restart goes on with the candidate's session; a clean start begins a new one.
  FSessionNumber = cleanStart || newest == 0 ? newest + 1 : newest;
  FSessionPath = cache.filePath(kSessionPrefix + QString::number(FSessionNumber));
  SweepCacheFolder();
  if (!QDir().mkpath(FSessionPath))
    std::fprintf(stderr, "Quessel: cannot create the session folder %s\n", qPrintable(FSessionPath));
}

QString EngineContext::SessionFolderName() const { return QFileInfo(FSessionPath).fileName(); }

void EngineContext::SweepCacheFolder() const {
  EngineSessionSweeper::Sweep(FCachePath, QLatin1String(kLockName), SessionFolderName(), false);
}

void EngineContext::StartNewSession() {
  if (!FProfile || FShutDown) return;
  QPointer<QWebEngineProfile> old = FProfile.data();
  if (FDownloads) FDownloads->CancelAll();
  FProfile = nullptr;
  FSchemeHandler = nullptr;
  FDownloads = nullptr;
  const QString oldFolder = FSessionPath;
  if (!FCachePath.isEmpty()) {
    FSessionPath = QDir(FCachePath).filePath(kSessionPrefix + QString::number(++FSessionNumber));
    QDir().mkpath(FSessionPath);
  }
  QWebEngineProfile* profile = Profile();
  // Pages go before their profile.
  FBrowsers.RenewPages(profile);
  delete old.data();
  if (oldFolder.isEmpty()) return;
  // Out of the way first: what the old profile still writes while it winds down cannot land
  // under a path the next session reads.
  QDir().rename(oldFolder, oldFolder + QStringLiteral(".ended"));
  if (!FSweeper) FSweeper = std::make_unique<EngineSessionSweeper>(FCachePath, QLatin1String(kLockName));
  FSweeper->SessionSwitched(SessionFolderName());
}

QWebEngineProfile* EngineContext::Profile() {
  if (FProfile) return FProfile;
  if (!FInitialized || FShutDown || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return nullptr;
  // Qt WebEngine settles how it composites the pages with the first profile.
  if (FProfileCount == 0) EngineSceneGraph::ChooseForThisMachine();
  QWebEngineProfile* profile;
  // Every profile of the process needs a name of its own.
  const QString name = FProfileCount++ == 0 ? QStringLiteral("quessel")
                                            : QStringLiteral("quessel-%1").arg(FProfileCount);
  if (FCachePath.isEmpty()) {
    profile = new QWebEngineProfile;
  } else {
    profile = new QWebEngineProfile(name);
    profile->setPersistentStoragePath(FSessionPath);
    profile->setCachePath(FSessionPath);
  }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // From 6.8 a stored profile writes the sites' granted permissions into its storage folder;
  // on a machine people share, one person's grant would reach the next. 6.4 keeps them with
  // the process only, and so does this.
  profile->setPersistentPermissionsPolicy(
      QWebEngineProfile::PersistentPermissionsPolicy::StoreInMemory);
#endif
  FProfile = profile;
  FBridge.Attach(profile);
  FSchemeHandler = new EngineSchemeHandler(FFactories, FStrings, profile);
  FDownloads = new EngineDownloads(FBrowsers, profile);
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, FDownloads,
                   &EngineDownloads::OnDownloadRequested);
  FInstalledSchemes.clear();
  InstallSchemeHandler(QString::fromLatin1(EngineSchemeFactories::kStringScheme));
  for (const QString& scheme : FFactories.Schemes()) InstallSchemeHandler(scheme);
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
  FFactories.Set(name, domain, factory);
  if (factory) InstallSchemeHandler(name);
  return true;
}

void EngineContext::Shutdown() {
  if (!FInitialized || FShutDown) return;
  // Pages go before their profile, and everything before the application object.
  FBrowsers.DestroyAll();
  FEvents.Clear();
  FBridge.Reset();
  delete FProfile.data();
  FProfile = nullptr;
  FSchemeHandler = nullptr;
  FDownloads = nullptr;
  // What ended sessions left goes now, and the next start sweeps whatever came after.
  FSweeper.reset();
  SweepCacheFolder();
  FFactories.Clear();
  FStrings.Clear();
  FRenderHandler = nullptr;
  FApp = nullptr;
  // The lock stays: Chromium still writes its caches while the process ends, and the kernel
  // drops the lock only then.
  FShutDown = true;
}
