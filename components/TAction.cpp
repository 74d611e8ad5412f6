#include "TAction.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalBlocker>
#include <QWidget>

TAction::TAction(const QString& caption, QObject* parent) : QAction(caption, parent) {
  connect(this, &QAction::triggered, this, &TAction::Triggered);
  // The event loop is about to wait for events: the application has gone idle.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TAction::Idle);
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
  for (QObject* object : associatedObjects()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isVisible()) return true;
  }
  return false;
}
