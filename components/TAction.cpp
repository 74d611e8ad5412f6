#include "TAction.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>

namespace {

// The live commands that have an update rule: only those have anything to do when the
// application goes idle. One connection serves them all: the event loop goes idle on every
// wake-up (a hundred times a second with the work pump), and one slot call is cheaper than one
// each.
QList<TAction*>& LiveActions() {
  static QList<TAction*> actions;
  return actions;
}

}  // namespace

TAction::TAction(const QString& caption, QObject* parent) : QAction(caption, parent) {
  connect(this, &QAction::triggered, this, &TAction::Triggered);
  // The event loop is about to wait for events: the application has gone idle.
  static QPointer<QAbstractEventDispatcher> hooked;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher && dispatcher != hooked) {
    hooked = dispatcher;
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &TAction::IdleAll);
  }
}

TAction::~TAction() { LiveActions().removeOne(this); }

void TAction::connectNotify(const QMetaMethod& signal) {
  if (signal == QMetaMethod::fromSignal(&TAction::OnUpdate) && !LiveActions().contains(this))
    LiveActions().append(this);
}

void TAction::IdleAll() {
  // By index: an update rule may destroy a command. A command whose update rule has been
  // disconnected leaves here, not in disconnectNotify, which Qt may call with its own locks
  // held and where asking isSignalConnected() is not allowed.
  for (qsizetype i = 0; i < LiveActions().size(); ++i) {
    TAction* action = LiveActions()[i];
    if (!action->isSignalConnected(QMetaMethod::fromSignal(&TAction::OnUpdate))) {
      LiveActions().removeAt(i--);
      continue;
    }
    action->Idle();
  }
}

void TAction::SetAutoCheck(bool autoCheck) {
  FAutoCheck = autoCheck;
  setCheckable(autoCheck);
}

bool TAction::Update() {
  if (!isSignalConnected(QMetaMethod::fromSignal(&TAction::OnUpdate))) return false;
  emit OnUpdate(this);
  return true;
}

bool TAction::Execute() {
  Update();
  if (!isEnabled()) return false;
  if (FAutoCheck) setChecked(!isChecked());
  emit OnExecute(this);
  return true;
}

void TAction::Triggered() {
  // QAction has already flipped a checkable action before announcing the trigger; undo that so
  // the flip happens in Execute, after the update rule and only when enabled.
  if (isCheckable()) {
    const QSignalBlocker blocker(this);
    setChecked(!isChecked());
  }
  Execute();
}

void TAction::Idle() {
  if (ShownOnVisibleControl()) Update();
}

bool TAction::ShownOnVisibleControl() const {
  for (QObject* object : associatedObjects())
    if (object->isWidgetType() && static_cast<QWidget*>(object)->isVisible()) return true;
  return false;
}
