// The kiosk session's candidate window: no frame, so no close button, and whatever the window system sends
// to close it (the window manager's close, Alt+F4 where a window manager binds it, another
// client's WM_DELETE_WINDOW) is refused, so that one click never ends a candidate's exam. The
// program's own closing (SIGTERM and SIGINT, a page's window.close() when not locked down) still
// closes it; other windows (pop-ups) keep their close button. Relies on Qt Widgets only.
#pragma once

#include <QObject>

class QWidget;

class TCloseGuard : public QObject {
  Q_OBJECT

 public:
  // Guards the top-level `window` for as long as it lives; before it is shown, so that the
  // window manager learns from the start that it cannot be closed.
  explicit TCloseGuard(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
