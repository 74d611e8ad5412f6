#include "TCloseGuard.h"

#include <QCloseEvent>
#include <QWidget>

TCloseGuard::TCloseGuard(QWidget* window) : QObject(window) {
  // No frame, so no title bar and no close button: window managers (openbox among them) keep the
  // close button of a framed window whatever functions it asks for. The caption stays the
  // window's name.
  window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window->installEventFilter(this);
}

bool TCloseGuard::eventFilter(QObject* watched, QEvent* event) {
  // The window system's close requests arrive as spontaneous events; the program's own close()
  // does not.
  if (event->type() == QEvent::Close && event->spontaneous()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
