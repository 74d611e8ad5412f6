#include "Quessel.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDateTime>
#include <QCryptographicHash>

#include "CefLib.h"
#include "CefWrappers.h"
#include "Display.h"
#include "ErrorBox.h"
#include "TEventLog.h"
#include "TFirstPageMarker.h"
#include "TQuitSignals.h"
#include "TSessionSwitches.h"
#include "TSwitchTable.h"
#include "VersionReport.h"
#include "TLockdownOptions.h"
#include "TAccessOptions.h"
#include "TKeyboardCheck.h"
#include "TOnScreenKeyboard.h"
#include "TProofOptions.h"
#include "TSupervisorOptions.h"
#include "components/TFileSchemeFactory.h"
#include "kiosk/TCloseGuard.h"
#include "kiosk/TJournal.h"
#include "kiosk/THandOver.h"
#include "kiosk/TKioskProof.h"
#include "kiosk/TLockdown.h"
#include "kiosk/TMetrics.h"
#include "kiosk/TMetricsFile.h"
#include "kiosk/TScreenCovers.h"
#include "renderer/TCustomRenderProcessHandler.h"
#include "quessel_config.h"
#include "ui/TMainForm.h"

namespace {

// Static initialisation, in every process before the entry routine runs.
CefRefPtr<CefRenderProcessHandler> RenderProcessHandler = new TCustomRenderProcessHandler;

// Declares the `local` scheme to the engine (every process asks for it).
void RegisterLocalScheme(CefRefPtr<CefSchemeRegistrar> registrar) {
  registrar->AddCustomScheme(u"local", true, true, false);
}

// A screen switch that names no screen there is, in one line; empty when there is none.
QString ScreenProblem(const QString& choice) {
  if (choice.isEmpty() || TScreenCovers::Find(choice)) return {};
  return QStringLiteral("%1=%2: no screen is called %2 (the screens: %3)")
      .arg(TSwitchTable::Name(TSwitch::Screen), choice, TScreenCovers::Names());
}

// The kiosk session's checks that need the application object: a screen's name, on the display,
// and the on-screen keyboard's load, which needs none (offscreen, unless the display is open for
// the screen anyway).
int CheckWithApplication(int& argc, char** argv, const QString& screen, const TAccessOptions& access) {
  const bool namedScreen = !screen.isEmpty() && screen != QLatin1String(TScreenCovers::kPrimary);
  if (!namedScreen && !access.OnScreenKeyboard) return 0;
  // The check answers in one line: Qt's own messages (about the session's folders, say) are not
  // part of the answer.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  if (!namedScreen) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  } else if (const std::string problem = DisplayProblem(); !problem.empty()) {
    std::fprintf(stderr, "Quessel: %s\n", problem.c_str());
    return 1;
  }
  QGuiApplication app(argc, argv);
  QString problem = namedScreen ? ScreenProblem(screen) : QString();
  if (problem.isEmpty() && access.OnScreenKeyboard) problem = TKeyboardCheck::Problem(access.LayoutsInUse());
  if (problem.isEmpty()) return 0;
  std::fprintf(stderr, "Quessel: %s\n", qPrintable(problem));
  return 1;
}

// A metrics folder that cannot be written, in one line; empty when there is none to keep or it can.
QString MetricsProblem(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QString problem = TMetricsFile::Problem(folder);
  if (problem.isEmpty()) return {};
  return QStringLiteral("%1=%2: cannot keep %3 there (%4)")
      .arg(TSwitchTable::Name(TSwitch::MetricsFolder), folder, QLatin1String(TMetricsFile::kFileName), problem);
}

// A count the kiosk session passes in the environment; 0 when it passes none.
quint64 SessionCount(const char* name) {
  bool ok = false;
  const quint64 count = qEnvironmentVariable(name).toULongLong(&ok);
  return ok ? count : 0;
}

// What the metrics file says from the start: the versions, the proof key's id, the lock-down and
// the session's counts of Quessel's runs.
TMetricsText MetricsStart(const TLockdownOptions& lockdown, const TProofOptions& proof) {
  const auto text = [](int entry) {
    const char* value = CefApi().cef_version_text(entry);
    return QString::fromUtf8(value && *value ? value : "unknown");
  };
  TMetricsText start;
  start.Version = QStringLiteral(QUESSEL_VERSION);
  start.Qt = QString::fromLatin1(qVersion());
  start.Engine = text(CEF_VERSION_ENGINE);
  start.Chromium = text(CEF_VERSION_CHROMIUM);
  start.SecurityPatches = text(CEF_VERSION_SECURITY_PATCH);
  start.KeyId = proof.Enabled() ? proof.KeyId : QString();
  start.Lockdown = lockdown.Enabled;
  start.Start = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  start.SessionRestarts = SessionCount("QUESSEL_SESSION_RESTARTS");
  start.SessionStartFailures = SessionCount("QUESSEL_SESSION_START_FAILURES");
  return start;
}

// What the supervisor's panel names the settings by: the same switches give the same hash on
// every machine of a hall. The clean start is left out: it differs from one start to the next.
QString SettingsHash(const QStringList& arguments) {
  QStringList settings = arguments;
  settings.removeAll(TSwitchTable::Name(TSwitch::CleanStart));
  const QByteArray digest = QCryptographicHash::hash(settings.join(u'\n').toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(16));
}

int RunMainWindow(int& argc, char** argv, const TSessionSwitches& switches,
                  const TLockdownOptions& lockdown, const TAccessOptions& access,
                  const TProofOptions& proofOptions, const TSupervisorOptions& supervisor,
                  const QString& settingsHash) {
  CefRegisterSchemeHandlerFactory(u"local", u"", new TFileSchemeFactory);

  // Qt would abort the process when it cannot open the display.
  if (const std::string problem = DisplayProblem(); !problem.empty()) {
    std::fprintf(stderr, "Quessel: %s\n", problem.c_str());
    return 1;
  }

  if (access.OnScreenKeyboard) TOnScreenKeyboard::ChooseInputMethod();
  int exitCode = 0;
  QApplication app(argc, argv);
  if (const QString problem = ScreenProblem(switches.Screen()); !problem.isEmpty()) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(problem));
    return 1;
  }
  if (access.OnScreenKeyboard) {
    const QStringList layouts = access.LayoutsInUse();
    // What the keyboard is made of is loaded once now: later it would only fail in the log.
    if (const QString problem = TKeyboardCheck::Problem(layouts); !problem.isEmpty()) {
      std::fprintf(stderr, "Quessel: %s\n", qPrintable(problem));
      return 1;
    }
    if (!TOnScreenKeyboard::SetLayouts(layouts))
      TEventLog::Event("keyboard-layouts-unset",
                       QStringLiteral("the on-screen keyboard's layouts could not be set; it shows its own"));
  }
  // A clean start hands the machine over as an idle reset does; before the window, whose save
  // dialog reads the file dialog's history when it is made.
  if (switches.CleanStart()) THandOver::ClearTraces(TLockdown::DefaultDownloadsFolder());
  {
    std::shared_ptr<const TKioskProof> proof;
    if (proofOptions.Enabled())
      proof = std::make_shared<const TKioskProof>(proofOptions.Key, proofOptions.KeyId,
                                                  QStringLiteral(QUESSEL_PORTAL_HOST), proofOptions.Hosts, lockdown);
    TMainForm form(nullptr, lockdown, std::move(proof), switches.PortalHttps());
    std::unique_ptr<TMetrics> metrics;
    if (!switches.MetricsFolder().isEmpty()) {
      metrics = std::make_unique<TMetrics>(switches.MetricsFolder(), MetricsStart(lockdown, proofOptions),
                                           QStringLiteral(QUESSEL_PORTAL_HOST), switches.IdleResetSeconds());
      QObject::connect(&form, &TMainForm::mainPageShown, metrics.get(), &TMetrics::PageShown);
      QObject::connect(&form, &TMainForm::idleCountdownShown, metrics.get(), &TMetrics::CountdownShown);
    }
    // First: a change of the window's flags makes its native window again.
    if (switches.KeepOpen()) new TCloseGuard(&form);
    // The kiosk session starts clean again until a clean start has shown its first page.
    if (switches.CleanStart())
      QObject::connect(&form, &TMainForm::firstPageLoaded, &form, [] { TFirstPageMarker::Write(); });
    form.SetIdleReset(switches.IdleResetSeconds());
    form.SetStartZoom(switches.ZoomPercent());
    if (!switches.Screen().isEmpty()) (new TScreenCovers(&form, switches.Screen()))->Arrange();
    if (access.OnScreenKeyboard) form.UseOnScreenKeyboard();
    // After the window's own input filters: the supervisor's chord is seen before them.
    if (supervisor.Enabled()) form.UseSupervisor(supervisor.Hash, supervisor.Keys, settingsHash);
    // After the window: the engine has started by now, and with it Chromium's signal set-up.
    const TQuitSignals quitSignals([&form] { form.close(); });
    // Maximized as it is mapped: maximizing after the first frame draws and lays out the page twice.
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.show();
    app.exec();
    TEventLog::Event("ended", QStringLiteral("the window has closed; Quessel ends"));
    if (metrics) metrics->Finish();
    exitCode = form.ExitCode();
  }
  // The window is gone: the engine shuts down while the window framework still runs.
  CefShutDown();
  return exitCode;
}

}  // namespace

CefRefPtr<CefRenderProcessHandler>& QuesselRenderProcessHandler() { return RenderProcessHandler; }

TCefStartSettings QuesselStartSettings(int argc, char** argv) {
  const TSessionSwitches switches = TSessionSwitches::Parse(argc, argv);
  TCefStartSettings settings;
  settings.argc = argc;
  settings.argv = argv;
  settings.cachePath = u"cache";
  settings.remoteDebuggingPort = QUESSEL_DEVTOOLS_PORT;
  settings.singleProcess = false;
  settings.logSeverity = LOGSEVERITY_DISABLE;
  settings.registerCustomSchemes = RegisterLocalScheme;
  settings.renderProcessHandler = RenderProcessHandler;
  settings.cleanStart = switches.IsValid() && switches.CleanStart();
  return settings;
}

int RunQuessel(int argc, char** argv, const char* libraryName) {
  QStringList arguments;
  for (int i = 1; i < argc && argv; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Like the version report: no display, nothing of the engine.
  if (TSwitchTable::IsHelpRequest(arguments)) {
    std::fputs(qPrintable(TSwitchTable::Help()), stdout);
    std::fflush(stdout);
    return 0;
  }
  if (IsVersionRequest(argc, argv)) {
    TProofOptions proof;
    QString error;
    const bool usable = TProofOptions::Parse(arguments, proof, error);
    const QString line = !usable         ? QStringLiteral("not usable: %1").arg(error)
                         : proof.Enabled() ? QStringLiteral("key id %1").arg(proof.KeyId)
                                           : QStringLiteral("none");
    return WriteVersionReport(stdout, libraryName, qPrintable(line));
  }
  // Each event of the browser process also goes to the journal where there is one.
  if (std::none_of(arguments.cbegin(), arguments.cend(), [](const QString& a) { return a.startsWith(u"--type="); }))
    TJournal::ListenIfThere();
  int exitCode = 0;
  // Quessel's own switches are checked before anything starts; a misspelt one would otherwise
  // start a kiosk without what it asks for.
  if (const QString unknown = TSwitchTable::UnknownSwitch(arguments); !unknown.isEmpty()) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(unknown));
    return 1;
  }
  const TSessionSwitches switches = TSessionSwitches::Parse(argc, argv);
  if (!switches.IsValid()) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(switches.Error()));
    return 1;
  }
  TLockdownOptions lockdown;
  if (QString error; !TLockdownOptions::Parse(arguments, lockdown, error)) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(error));
    return 1;
  }
  TAccessOptions access;
  if (QString error; !TAccessOptions::Parse(arguments, access, error) || !access.CheckKeyboard(error)) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(error));
    return 1;
  }
  TProofOptions proof;
  if (QString error; !TProofOptions::Parse(arguments, proof, error)) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(error));
    return 1;
  }
  if (const QString problem = MetricsProblem(switches.MetricsFolder()); !problem.isEmpty()) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(problem));
    return 1;
  }
  TSupervisorOptions supervisor;
  if (QString error; !TSupervisorOptions::Parse(arguments, supervisor, error)) {
    std::fprintf(stderr, "Quessel: %s\n", qPrintable(error));
    return 1;
  }
  // The kiosk session's question: would these switches start? Nothing of the engine is needed.
  if (switches.CheckSettings()) return CheckWithApplication(argc, argv, switches.Screen(), access);
  TCefStartSettings settings = QuesselStartSettings(argc, argv);
  // Locked down, no DevTools server opens, whatever the command line asks for.
  if (lockdown.Enabled) settings.remoteDebuggingPort = 0;
  try {
    if (CefLoadLib(settings, libraryName))
      exitCode = RunMainWindow(argc, argv, switches, lockdown, access, proof, supervisor, SettingsHash(arguments));
    else
      exitCode = CefSubProcessExitCode();
  } catch (const ECefStartError& error) {
    std::fprintf(stderr, "Quessel: %s\n", error.what());
    exitCode = 1;
  } catch (const ECefError& error) {
    ShowApplicationError(error.what(), argc, argv);
    exitCode = 1;
  }
  CefShutDown();
  return exitCode;
}
