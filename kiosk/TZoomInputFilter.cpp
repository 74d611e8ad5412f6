#include "TZoomInputFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The top-level widget an event went to: input arrives at the window system's window first,
// then at the widget inside it.
QWidget* TopLevelOf(QObject* watched) {
  if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window();
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->windowHandle() == window) return widget;
  }
  return nullptr;
}

}  // namespace

TZoomInputFilter::TZoomInputFilter(QObject* parent) : QObject(parent) {}

std::optional<TZoomInputFilter::TZoom> TZoomInputFilter::ZoomKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Shift is left out: on many layouts plus is a shifted key.
  if (modifiers != Qt::ControlModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return TZoom::In;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return TZoom::Out;
    case Qt::Key_0:
      return TZoom::Reset;
    default:
      return std::nullopt;
  }
}

bool TZoomInputFilter::Ask(QObject* watched, TZoom step) {
  QWidget* window = TopLevelOf(watched);
  bool handled = false;
  if (window) emit zoom(window, step, handled);
  return handled;
}

bool TZoomInputFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease: {
      // Nothing to do but keep them from the page and from shortcuts, where a press zooms.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (ZoomKey(*key) && TopLevelOf(watched)) {
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::KeyPress:
      if (const auto step = ZoomKey(*static_cast<QKeyEvent*>(event)); step && Ask(watched, *step)) {
        event->accept();
        return true;
      }
      break;
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!wheel->modifiers().testFlag(Qt::ControlModifier)) {
        FWheel = 0;
        break;
      }
      FWheel += wheel->angleDelta().y();
      bool handled = true;
      while (handled && std::abs(FWheel) >= kNotch) {
        handled = Ask(watched, FWheel > 0 ? TZoom::In : TZoom::Out);
        FWheel -= FWheel > 0 ? kNotch : -kNotch;
      }
      if (!handled) {
        FWheel = 0;
        break;
      }
      wheel->accept();
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
