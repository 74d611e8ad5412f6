#include "WindowTransparency.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool SetColorKeyTransparency(QWidget* window, const QColor& key) {
  if (!window || !window->isWindow()) return false;
#ifdef Q_OS_WIN
  const HWND handle = reinterpret_cast<HWND>(window->winId());
  const LONG_PTR exStyle = GetWindowLongPtrW(handle, GWL_EXSTYLE);
  if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(handle, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  return SetLayeredWindowAttributes(handle, RGB(key.red(), key.green(), key.blue()), 0,
                                    LWA_COLORKEY) != FALSE;
#else
  // X11 has no colour-keyed top-level windows: a compositor blends windows by their alpha
  // channel, never by a key colour, and a shaped window would have to be recomputed from the
  // pixels on every repaint. The window stays opaque here.
  Q_UNUSED(key);
  return false;
#endif
}
