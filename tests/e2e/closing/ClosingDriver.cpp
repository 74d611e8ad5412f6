#include "ClosingDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "FileDialogAnswer.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "ui/TMainForm.h"

namespace {

constexpr int kTimeoutMs = 45000;

bool GStartRequested = false;
bool GCloseWindow = true;

// Called by every application object's constructor; only the driven run asked for a driver.
void StartClosingDriver() {
  if (!GStartRequested) return;
  GStartRequested = false;
  new ClosingDriver(QCoreApplication::instance());
}

// The engine's top-level views other than the window's own: its pop-ups.
int PopupCount(const QWidget* mainView) {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    count += qobject_cast<QWebEngineView*>(widget) && widget->isVisible() && widget != mainView;
  return count;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartClosingDriver)

bool ClosingDriver::Requested(int argc, char** argv) {
  bool requested = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--type=", 7) == 0) return false;
    requested = requested || std::strcmp(argv[i], kSwitch) == 0;
  }
  return requested;
}

void ClosingDriver::StartWithApplication(bool closeWindow) {
  GStartRequested = true;
  GCloseWindow = closeWindow;
}

ClosingDriver::ClosingDriver(QObject* parent) : QObject(parent) {
  QTimer::singleShot(0, this, &ClosingDriver::Run);
}

void ClosingDriver::WaitFor(const QString& what, const std::function<bool()>& done) {
  if (QTest::qWaitFor(done, kTimeoutMs)) return;
  std::fprintf(stderr, "%s%s\n", kFailureMarker, qPrintable(what));
  std::fflush(stderr);
  std::_Exit(3);
}

void ClosingDriver::Run() {
  TMainForm* form = nullptr;
  WaitFor(QStringLiteral("no main window"), [&] { return (form = MainForm()) && form->isVisible(); });
  QWidget* mainView = nullptr;
  WaitFor(QStringLiteral("the big page does not load"), [&] {
    auto* view = qobject_cast<QWebEngineView*>(form->crm->HostedWindow());
    mainView = view;
    return view && view->title() == QLatin1String(kLoadedTitle) && !form->Loading();
  });
  CefRefPtr<CefFrame> frame = form->crm->Browser()->GetMainFrame();

  for (int popups = 1; popups <= 2; ++popups) {
    const QString script = QStringLiteral("window.open('%1?%2')").arg(QLatin1String(kPopupPath)).arg(popups);
    frame->ExecuteJavaScript(script.toStdU16String(), u"", 0);
    WaitFor(QStringLiteral("pop-up %1 does not open").arg(popups),
            [&] { return PopupCount(mainView) == popups; });
  }

  QDir().mkpath(QLatin1String(kDownloadFolder));
  const QString target =
      QDir(QLatin1String(kDownloadFolder)).absoluteFilePath(QLatin1String(kDownloadName));
  FileDialogAnswer answer(FileDialogAnswer::Answer::Accept, target);
  const QString download = QStringLiteral("location.href = '%1'").arg(QLatin1String(kDownloadPath));
  frame->ExecuteJavaScript(download.toStdU16String(), u"", 0);
  WaitFor(QStringLiteral("no save dialog"), [&] { return answer.answered(); });
  // The window shows the progress of a running download.
  WaitFor(QStringLiteral("the download does not run"),
          [&] { return form->StatusBar && !form->StatusBar->currentMessage().isEmpty(); });

  form->actDevTool->Execute();
  WaitFor(QStringLiteral("no developer tools in the pane"), [&] {
    QWidget* tools = form->DevTools->HostedWindow();
    return tools && tools->isVisible();
  });

  // The source of the big page takes a while: it is still on its way when the window closes.
  form->actGetSource->Execute();
  QElapsedTimer clock;
  clock.start();
  std::printf("%s%lld\n", kClosingMarker, clock.msecsSinceReference());
  std::fflush(stdout);
  if (GCloseWindow) form->close();
}
