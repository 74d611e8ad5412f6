#include "TLockdownInputFilter.h"

#include <QDropEvent>
#include <QKeyEvent>

TLockdownInputFilter::TLockdownInputFilter(QObject* parent) : QObject(parent) {}

bool TLockdownInputFilter::IsRefusedKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  const int key = event.key();
  if (key == Qt::Key_F12) return true;
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  if (!ctrl) return false;
  switch (key) {
    case Qt::Key_I:  // DevTools
    case Qt::Key_J:  // DevTools' console
    case Qt::Key_C:  // DevTools' element picker; Ctrl+C alone is copy
      return shift;
    case Qt::Key_U:  // view source
    case Qt::Key_S:  // save page
    case Qt::Key_P:  // print, which can also write a file
    case Qt::Key_O:  // open a file
    case Qt::Key_N:  // new window
    case Qt::Key_T:  // new tab
      return true;
    default:
      return false;
  }
}

bool TLockdownInputFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A drag started in one of the program's own windows (an element of a page, text
      // selected in a field) moves only what the page already has. Qt names a source only for
      // those: another program's drag (files, links, text) has none, and is refused at the
      // door, so the engine never sees it.
      if (static_cast<QDropEvent*>(event)->source()) break;
      static_cast<QDropEvent*>(event)->ignore();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      if (IsRefusedKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
