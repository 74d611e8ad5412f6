#include "TMainForm.h"

#include <algorithm>

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "kiosk/TDownloadGuard.h"
#include "kiosk/TKioskProof.h"
#include "kiosk/TLockdown.h"
#include "kiosk/TLockdownInputFilter.h"
#include "kiosk/TNetworkRetry.h"
#include "WindowTransparency.h"
#include "components/TAction.h"
#include "components/TChromium.h"
#include "components/TChromiumDevTools.h"
#include "components/TSplitter.h"
#include "quessel_config.h"

namespace {

// The dialog's folder model watches the folders it lists through an inotify descriptor, which the
// main loop then polls on every wake-up (a hundred a second with the work pump) even while the
// dialog is hidden: it watches only what it lists while open.
void WatchFolder(QFileDialog* dialog, bool watch) {
  if (auto* model = dialog->findChild<QFileSystemModel*>())
    model->setOption(QFileSystemModel::DontWatchForChanges, !watch);
}

TMainForm* GMainForm = nullptr;

// Sizes at the design resolution of 96 pixels per inch.
constexpr int kClientWidth = 864;
constexpr int kClientHeight = 672;
constexpr int kLeft = 276;
constexpr int kTop = 194;
constexpr int kPanelHeight = 25;
constexpr int kSplitterHeight = 3;
constexpr int kDevToolsHeight = 200;
constexpr int kStatusBarHeight = 19;
// edAddress spans from x = 95 to 25 pixels short of the panel's right edge.
constexpr int kAddressLeft = 95;
constexpr int kAddressRightGap = kClientWidth - (95 + 744);
constexpr int kGoToRightGap = kClientWidth - 841;

const QColor kTransparentColor(255, 0, 255);

}  // namespace

TMainForm* MainForm() { return GMainForm; }

TMainForm::TMainForm(QWidget* parent, const TLockdownOptions& lockdown,
                     std::shared_ptr<const TKioskProof> proof, bool portalHttps)
    : QMainWindow(parent),
      FLockdown(std::make_unique<TLockdown>(
          lockdown, QStringLiteral(QUESSEL_PORTAL_HOST), QStringLiteral(QUESSEL_SEARCH_HOST),
          TLockdown::DefaultDownloadsFolder())),
      FProof(std::move(proof)),
      FPortalHttps(QStringLiteral(QUESSEL_PORTAL_HOST), portalHttps) {
  // Before the first page: drops and keys of every window of the program.
  if (FLockdown->Enabled()) {
    QCoreApplication::instance()->installEventFilter(new TLockdownInputFilter(this));
    FDownloadGuard = new TDownloadGuard(*FLockdown, this);
    connect(FDownloadGuard, &TDownloadGuard::refused, this, &TMainForm::RefuseDownload);
  }
  auto* zoomInput = new TZoomInputFilter(this);
  QCoreApplication::instance()->installEventFilter(zoomInput);
  connect(zoomInput, &TZoomInputFilter::zoom, this, &TMainForm::ZoomWindow);
  CreateComponents();
  // Everything is in place: the view creates its browser and loads the portal's login page.
  crm->Load(crm->DefaultUrl());
  FormCreate(this);
  GMainForm = this;
}

TMainForm::~TMainForm() {
  if (GMainForm == this) GMainForm = nullptr;
  // The view goes first, while the window is still whole: it stops the load, closes its
  // browser and disconnects its handler, so no engine event reaches a half-destroyed window.
  delete crm;
  crm = nullptr;
}

void TMainForm::CreateComponents() {
  setWindowTitle(QStringLiteral("Quessel"));

  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  // Tahoma where installed; otherwise the font matcher's sans-serif choice.
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(client);

  crm = new TChromium(client);
  // Over https from the first request: the retry's tries and the way back go there too.
  crm->SetDefaultUrl(
      FPortalHttps.Secured(QUrl(QStringLiteral("http://" QUESSEL_PORTAL_HOST "/tulma/barex/Login.aspx"))).toString());

  DevTools = new TChromiumDevTools(client);
  DevTools->setFixedHeight(kDevToolsHeight);
  DevTools->hide();

  CreateActions();

  Splitter = new TSplitter(client);
  Splitter->setFixedHeight(kSplitterHeight);
  Splitter->Attach(crm, DevTools);
  Splitter->hide();

  // Top to bottom; the bottom areas stack upwards from the status bar. The tool bar (above the
  // view) and the status bar (below the pane) join later.
  layout->addWidget(crm, 1);
  layout->addWidget(Splitter);
  layout->addWidget(DevTools);

  FRecoveryTimer = new QTimer(this);
  FRecoveryTimer->setSingleShot(true);
  connect(FRecoveryTimer, &QTimer::timeout, this, &TMainForm::RecoverPage);
  FRecoveryClock.start();
  FNetworkRetry = new TNetworkRetry(crm->DefaultUrl(), this);
  connect(crm, &TChromium::loadRequested, FNetworkRetry, &TNetworkRetry::LoadRequested);
  connect(FNetworkRetry->UnsentForms(), &TUnsentForms::noticeChanged, this, &TMainForm::ShowUnsentFormNotice);
  connect(FNetworkRetry->UnsentForms(), &TUnsentForms::formPageLost, this,
          [this](CefRefPtr<CefBrowser> browser, const QString& url) {
            if (browser) FFormKeeper.PageLost(browser->GetIdentifier(), url);
          });

  ConnectBrowserEvents();

  // Their styles, fonts and folder model cost the start tens of milliseconds on the main thread,
  // which the engine needs then to bring up the first page.
  FLatePartsTimer = new QTimer(this);
  FLatePartsTimer->setSingleShot(true);
  connect(FLatePartsTimer, &QTimer::timeout, this, &TMainForm::EnsureLateParts);
  ScheduleLateParts(kLatePartsLatestMs);

  // Restored geometry: the client area's size, the frame's top-left corner.
  resize(kClientWidth, kClientHeight);
  move(kLeft, kTop);
  // Lay out now, so the browser is created with the view's real client rectangle.
  if (QLayout* windowLayout = this->layout()) windowLayout->activate();
  layout->activate();
}

void TMainForm::CreateActions() {
  ActionList = new QActionGroup(this);
  ActionList->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

  auto add = [this](const QString& caption, void (TMainForm::*execute)(QObject*),
                    void (TMainForm::*update)(QObject*) = nullptr) {
    auto* action = new TAction(caption, ActionList);
    connect(action, &TAction::OnExecute, this, execute);
    if (update) connect(action, &TAction::OnUpdate, this, update);
    return action;
  };

  actPrev = add(QStringLiteral("<-"), &TMainForm::actPrevExecute, &TMainForm::actPrevUpdate);
  actPrev->setEnabled(false);
  actNext = add(QStringLiteral("->"), &TMainForm::actNextExecute, &TMainForm::actNextUpdate);
  actNext->setEnabled(false);
  actHome = add(QStringLiteral("H"), &TMainForm::actHomeExecute, &TMainForm::actHomeUpdate);
  actReload = add(QStringLiteral("R"), &TMainForm::actReloadExecute, &TMainForm::actReloadUpdate);
  actGoTo = add(QStringLiteral(">"), &TMainForm::actGoToExecute);
  actGetSource = add(QStringLiteral("Get source"), &TMainForm::actGetSourceExecute);
  actGetText = add(QStringLiteral("Get text"), &TMainForm::actGetTextExecute);
  actZoomIn = add(QStringLiteral("Zoom in"), &TMainForm::actZoomInExecute);
  actZoomOut = add(QStringLiteral("Zoom out"), &TMainForm::actZoomOutExecute);
  actZoomReset = add(QStringLiteral("Zoom reset"), &TMainForm::actZoomResetExecute);
  actExecuteJS = add(QStringLiteral("Execute JavaScript"), &TMainForm::actExecuteJSExecute);
  actDom = add(QStringLiteral("Hook DOM"), &TMainForm::actDomExecute);
  actDevTool = add(QStringLiteral("Show DevTools"), &TMainForm::actDevToolExecute);
  actDevTool->SetAutoCheck(true);
  actDoc = add(QStringLiteral("Documentation"), &TMainForm::actDocExecute);
  actGroup = add(QStringLiteral("Google group"), &TMainForm::actGroupExecute);
  actFileScheme = add(QStringLiteral("File Scheme"), &TMainForm::actFileSchemeExecute);
  actPrint = add(QStringLiteral("Print"), &TMainForm::actPrintExecute);
}

void TMainForm::EnsureLateParts() {
  if (Panel1) return;
  FLatePartsTimer->stop();
  auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
  CreateToolbar();
  layout->insertWidget(0, Panel1);
  CreateStatusBar();
  layout->addWidget(StatusBar);
  CreateSaveDialog();
  edAddress->setText(FAddressText.isNull() ? QStringLiteral("http://" QUESSEL_SEARCH_HOST) : FAddressText);
  if (!FStatusText.isEmpty()) StatusBar->showMessage(FStatusText);
  FAddressText.clear();
  FStatusText.clear();
}

void TMainForm::ScheduleLateParts(int delayMs) {
  if (Panel1) return;
  if (!FLatePartsTimer->isActive() || FLatePartsTimer->remainingTime() > delayMs) FLatePartsTimer->start(delayMs);
}

void TMainForm::ShowAddress(const QString& text) {
  if (edAddress)
    edAddress->setText(text);
  else
    FAddressText = text;
}

void TMainForm::ShowStatus(const QString& text) {
  if (StatusBar)
    StatusBar->showMessage(text);
  else
    FStatusText = text;
}

void TMainForm::CreateStatusBar() {
  // A plain widget in the layout, not QMainWindow's status bar: menus and status tips would
  // otherwise write into it.
  StatusBar = new QStatusBar(centralWidget());
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setFixedHeight(kStatusBarHeight);
  StatusBar->setEnabled(false);
  StatusBar->hide();
}

void TMainForm::CreateSaveDialog() {
  SaveDialog = new QFileDialog(this);
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  // Overwriting is confirmed (Qt's default); there is no read-only check box to hide.
  SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  SaveDialog->setSizeGripEnabled(true);
  SaveDialog->installEventFilter(this);
  WatchFolder(SaveDialog, false);
}

void TMainForm::CreateToolbar() {
  Panel1 = new QWidget(centralWidget());
  Panel1->setFixedHeight(kPanelHeight);
  Panel1->resize(kClientWidth, kPanelHeight);
  Panel1->installEventFilter(this);

  auto speedButton = [this](TAction* action, int left) {
    auto* button = new QToolButton(Panel1);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    button->setDefaultAction(action);
    button->setGeometry(left, 0, 23, 22);
    return button;
  };
  SpeedButton1 = speedButton(actPrev, 0);
  SpeedButton2 = speedButton(actNext, 24);
  SpeedButton3 = speedButton(actHome, 48);
  SpeedButton4 = speedButton(actReload, 72);

  edAddress = new QLineEdit(Panel1);
  edAddress->setGeometry(kAddressLeft, 0, 744, 21);
  edAddress->installEventFilter(this);

  SpeedButton5 = speedButton(actGoTo, 841);

  Panel1->hide();
}

void TMainForm::ArrangeToolbar() {
  const int width = Panel1->width();
  edAddress->setGeometry(kAddressLeft, 0, std::max(0, width - kAddressLeft - kAddressRightGap),
                         edAddress->height());
  SpeedButton5->move(width - kGoToRightGap, 0);
}

void TMainForm::ConnectBrowserEvents() {
  connect(crm, &TChromium::loadStart, this, &TMainForm::crmLoadStart);
  connect(crm, &TChromium::loadEnd, this, &TMainForm::crmLoadEnd);
  connect(crm, &TChromium::loadError, this, &TMainForm::crmLoadError);
  connect(crm, &TChromium::addressChange, this, &TMainForm::crmAddressChange);
  connect(crm, &TChromium::titleChange, this, &TMainForm::crmTitleChange);
  connect(crm, &TChromium::statusMessage, this, &TMainForm::crmStatusMessage);
  connect(crm, &TChromium::beforePopup, this, &TMainForm::crmBeforePopup);
  connect(crm, &TChromium::beforeDownload, this, &TMainForm::crmBeforeDownload);
  connect(crm, &TChromium::downloadUpdated, this, &TMainForm::crmDownloadUpdated);
  connect(crm, &TChromium::certificateError, this, &TMainForm::crmCertificateError);
  connect(crm, &TChromium::renderProcessTerminated, this, &TMainForm::crmRenderProcessTerminated);
  connect(crm, &TChromium::beforeBrowse, this, &TMainForm::crmBeforeBrowse);
  connect(crm, &TChromium::permissionPrompt, this, &TMainForm::crmPermissionPrompt);
  connect(crm, &TChromium::fileDialog, this, &TMainForm::crmFileDialog);
  connect(crm, &TChromium::jsDialog, this, &TMainForm::crmJsDialog);
  connect(crm, &TChromium::beforeResourceLoad, this, &TMainForm::crmBeforeResourceLoad);
  connect(crm, &TChromium::beforeContextMenu, this, &TMainForm::crmBeforeContextMenu);
  connect(crm, &TChromium::contextMenuCommand, this, &TMainForm::crmContextMenuCommand);
  connect(crm, &TChromium::processMessageReceived, this, &TMainForm::crmProcessMessageReceived);
  connect(crm, &TChromium::close, this, &TMainForm::crmClose);
}

bool TMainForm::IsMainBrowserFrame(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  if (!browser) return false;
  // No browser of the view yet: nothing is the window's own, whatever the engine numbers it.
  if (crm->BrowserId() == 0) return false;
  if (browser->GetIdentifier() != crm->BrowserId()) return false;
  if (!frame) return true;
  return frame->IsMain();
}

void TMainForm::FormCreate(QObject*) { FLoading = false; }

void TMainForm::FormCloseQuery(QObject*, bool& CanClose) { CanClose = true; }

void TMainForm::closeEvent(QCloseEvent* event) {
  bool CanClose = true;
  FormCloseQuery(this, CanClose);
  if (!CanClose) {
    event->ignore();
    return;
  }
  event->accept();
  // The main window ends the message loop even while pop-up windows are still open.
  QCoreApplication::quit();
}

bool TMainForm::event(QEvent* event) {
  // The key colour belongs to the native window; a new one needs it again.
  if (event->type() == QEvent::WinIdChange) SetColorKeyTransparency(this, kTransparentColor);
  return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel1 && event->type() == QEvent::Resize) {
    ArrangeToolbar();
  } else if (watched == edAddress && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Only keys that type a character, as a key-press event has them.
    if (text.size() == 1) {
      QChar Key = text.at(0);
      edAddressKeyPress(edAddress, Key);
      if (Key.isNull()) return true;
    }
  } else if (watched == SaveDialog &&
             (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    WatchFolder(SaveDialog, event->type() == QEvent::Show);
  }
  return QMainWindow::eventFilter(watched, event);
}
