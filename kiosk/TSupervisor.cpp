#include "TSupervisor.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QInputMethod>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "app/TEventLog.h"
#include "TSupervisorPassword.h"

namespace {

constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

// Input a page could see: what the panel does not take goes nowhere while it shows.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// The program's widget whose window the window system's `window` is; none for other windows (the
// on-screen keyboard's).
QWidget* WidgetOf(QWindow* window) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowHandle() == window) return widget;
  return nullptr;
}

bool IsPress(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::InputMethod ||
         type == QEvent::TouchBegin || type == QEvent::Wheel;
}

}  // namespace

TSupervisor::TSupervisor(const QByteArray& hash, const QKeySequence& keys, std::function<QString()> state,
                         QWidget* fallback)
    : QObject(fallback), FHash(hash), FKeys(keys[0]), FState(std::move(state)), FFallback(fallback) {
  FIdleClose.setSingleShot(true);
  FIdleClose.setInterval(kIdleCloseMs);
  connect(&FIdleClose, &QTimer::timeout, this, [this] { Close("timeout"); });
  FWaitOver.setSingleShot(true);
  connect(&FWaitOver, &QTimer::timeout, this, [this] {
    if (Panel() && !FAccepted) Panel()->ShowPassword(QStringLiteral("Not accepted"), false);
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
  // Installed last, so asked first: before the lock-down's and the zoom's filters eat the keys.
  QCoreApplication::instance()->installEventFilter(this);
}

TSupervisor::~TSupervisor() {
  FHash.fill('\0');
  delete FPanel;
}

bool TSupervisor::IsChord(const QKeyEvent& event) const {
  return QKeyCombination(event.modifiers() & kChordModifiers, Qt::Key(event.key())) == FKeys;
}

TSupervisorPanel* TSupervisor::Panel() const { return FPanel && FPanel->isVisible() ? FPanel.data() : nullptr; }

int TSupervisor::WaitSecondsLeft() const {
  if (FWaitUntil.hasExpired()) return 0;
  return int((FWaitUntil.remainingTime() + 999) / 1000);
}

void TSupervisor::Open(QWidget* window) {
  // A menu (the page's context menu) would take the panel with it when it closes.
  if (window && window->windowType() == Qt::Popup) {
    window->close();
    window = FFallback;
  }
  if (!window) return;
  if (Panel() && FPanel->parentWidget() == window) {
    FPanel->raise();
    return;
  }
  if (FPanel) {
    // Over another window now; its own cover goes.
    delete FPanel;
  } else {
    FFocusBefore = QApplication::focusWidget();
    TEventLog::Event("supervisor-opened", QStringLiteral("the supervisor's panel opened"));
  }
  FPanel = new TSupervisorPanel(window);
  connect(FPanel, &TSupervisorPanel::passwordEntered, this, &TSupervisor::Try);
  connect(FPanel, &TSupervisorPanel::chosen, this, &TSupervisor::Choose);
  connect(FPanel, &TSupervisorPanel::escaped, this, [this] { Close("escape"); });
  FAccepted = false;
  window->activateWindow();
  ShowPassword();
  FIdleClose.start();
}

void TSupervisor::ShowPassword() {
  const int wait = WaitSecondsLeft();
  FPanel->ShowPassword(FWrongTries ? QStringLiteral("Not accepted") + (wait ? QStringLiteral(": wait %1 s").arg(wait) : QString())
                                   : QString(),
                       wait > 0);
  if (wait) FWaitOver.start(int(FWaitUntil.remainingTime()));
  // Widgets ask for the on-screen keyboard only when clicked; the field has the focus already.
  QGuiApplication::inputMethod()->show();
}

void TSupervisor::Try() {
  if (!FPanel || WaitSecondsLeft() > 0) return;
  QString typed = FPanel->TakePassword();
  if (TSupervisorPassword::Matches(FHash, typed)) {
    FWrongTries = 0;
    FAccepted = true;
    TEventLog::Event("supervisor-accepted", QStringLiteral("the supervisor's password was accepted"));
    FPanel->ShowActions();
    return;
  }
  ++FWrongTries;
  const int wait = TSupervisorPassword::WaitSeconds(FWrongTries);
  FWaitUntil.setRemainingTime(wait * 1000);
  TEventLog::Event("supervisor-refused",
                   QStringLiteral("the supervisor's password was not accepted; the next try in %1 s").arg(wait),
                   {{"WAIT", QString::number(wait)}});
  ShowPassword();
}

void TSupervisor::Choose(TSupervisorPanel::TChoice choice) {
  if (!FPanel || !FAccepted) return;
  using TChoice = TSupervisorPanel::TChoice;
  const char* names[] = {"start-clean", "back", "state", "end", "end-confirmed"};
  const char* name = names[int(choice)];
  // The question before the end is no action yet.
  if (choice != TChoice::End)
    TEventLog::Event("supervisor-action", QStringLiteral("supervisor: %1").arg(QLatin1String(name)),
                     {{"ACTION", QLatin1String(name)}});
  switch (choice) {
    case TChoice::State:
      FPanel->ShowState(FState ? FState() : QString());
      break;
    case TChoice::End:
      FPanel->ShowEndQuestion();
      break;
    case TChoice::Back:
      Close(nullptr);
      break;
    case TChoice::StartClean:
      Close(nullptr);
      emit startClean();
      break;
    case TChoice::EndConfirmed:
      Close(nullptr);
      emit endSession();
      break;
  }
}

void TSupervisor::Close(const char* why) {
  if (!FPanel) return;
  FIdleClose.stop();
  FWaitOver.stop();
  FAccepted = false;
  // The focus goes back first: a panel that hid with it would pass it on as Tab does, and the
  // page would take that for a Tab of its own.
  if (FFocusBefore)
    FFocusBefore->setFocus(Qt::OtherFocusReason);
  else if (QWidget* focus = QApplication::focusWidget(); focus && FPanel->isAncestorOf(focus))
    focus->clearFocus();
  FPanel->hide();
  FPanel->deleteLater();
  FPanel.clear();
  if (why)
    TEventLog::Event("supervisor-closed", QStringLiteral("the supervisor's panel closed (%1)").arg(QLatin1String(why)),
                     {{"WHY", QLatin1String(why)}});
}

void TSupervisor::FocusChanged(QWidget* now) {
  TSupervisorPanel* panel = Panel();
  if (!panel || !now) return;
  if (now == panel || panel->isAncestorOf(now)) {
    FPanelFocus = now;
    return;
  }
  QTimer::singleShot(0, this, [this] {
    TSupervisorPanel* panel = Panel();
    if (!panel) return;
    panel->window()->activateWindow();
    QWidget* focus = FPanelFocus ? FPanelFocus.data() : panel->PasswordField();
    focus->setFocus(Qt::OtherFocusReason);
  });
}

bool TSupervisor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!IsInput(type)) return QObject::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) &&
      IsChord(*static_cast<QKeyEvent*>(event))) {
    // Keys of the window system come to its window first, eaten there before any widget has them.
    if (type == QEvent::KeyPress) {
      QWidget* window = widget ? widget->window() : nullptr;
      if (auto* handle = qobject_cast<QWindow*>(watched)) window = WidgetOf(handle);
      if (window) Open(window);
    }
    event->accept();
    return true;
  }
  TSupervisorPanel* panel = Panel();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && FPressedInPanel.contains(static_cast<QKeyEvent*>(event)->key())) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // A new press outside: the release it waited for went elsewhere.
    if (type == QEvent::KeyPress && !panel) FPressedInPanel.remove(key->key());
    // The key that closed the panel (Enter on a choice, Escape) is let go over the page.
    if (type == QEvent::KeyRelease && (!panel || (widget && widget != panel && !panel->isAncestorOf(widget)))) {
      if (!key->isAutoRepeat()) FPressedInPanel.remove(key->key());
      event->accept();
      return true;
    }
  }
  if (!panel) return QObject::eventFilter(watched, event);
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    // A press moves the focus before any filter sees it at the widget: judged at the window, by
    // what lies under it. The on-screen keyboard's window is none of the program's widgets' and
    // types into the field.
    QWidget* top = WidgetOf(window);
    if (!top || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick))
      return QObject::eventFilter(watched, event);
    QWidget* hit = top->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (hit && (hit == panel || panel->isAncestorOf(hit))) return QObject::eventFilter(watched, event);
    event->accept();
    return true;
  }
  // The window system's windows hand the rest of their input on to their widgets, judged here.
  if (!widget) return QObject::eventFilter(watched, event);
  if (widget == panel || panel->isAncestorOf(widget)) {
    if (IsPress(type)) FIdleClose.start();
    if (type == QEvent::KeyPress) FPressedInPanel.insert(static_cast<QKeyEvent*>(event)->key());
    return QObject::eventFilter(watched, event);
  }
  event->accept();
  return true;
}
