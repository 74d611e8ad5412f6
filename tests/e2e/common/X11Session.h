// A connection to the X display the tests run on, for what a user sees of the window: the
// window manager's list of top-level windows, their titles, state and size, and the requests a
// user makes through the window manager (maximize, restore, resize, close).
#pragma once

#include <xcb/xcb.h>

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "ProcessInfo.h"

class X11Session {
 public:
  X11Session();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool isConnected() const { return FConnection != nullptr; }
  xcb_window_t root() const { return FRoot; }
  QSize screenSize() const { return FScreenSize; }

  // The top-level windows the window manager manages (_NET_CLIENT_LIST).
  QList<xcb_window_t> clientWindows();
  // Those of them that belong to one of the processes.
  QList<xcb_window_t> clientWindowsOf(const QList<ProcessInfo>& processes);
  QString title(xcb_window_t window);    // _NET_WM_NAME, else WM_NAME
  qint64 pid(xcb_window_t window);       // _NET_WM_PID, 0 when unset
  QStringList state(xcb_window_t window);  // atom names in _NET_WM_STATE
  // What the window manager lets the user do with the window: atom names in
  // _NET_WM_ALLOWED_ACTIONS (_NET_WM_ACTION_CLOSE, …).
  QStringList allowedActions(xcb_window_t window);
  bool isMaximized(xcb_window_t window);
  // The window's own area (without the window manager's frame), in screen coordinates.
  QRect geometry(xcb_window_t window);
  // The area with the window manager's frame (_NET_FRAME_EXTENTS) around it.
  QRect frameGeometry(xcb_window_t window);
  // The root's children that are shown, the windows the window manager leaves alone included.
  QList<xcb_window_t> shownTopLevels();

  // Window-manager name when one runs (_NET_SUPPORTING_WM_CHECK), else empty.
  QString windowManager();

  // Requests to the window manager, as a pager or the title bar buttons send them.
  void setMaximized(xcb_window_t window, bool maximized);
  void resize(xcb_window_t window, const QSize& size);
  void requestClose(xcb_window_t window);
  // WM_DELETE_WINDOW sent to the window itself, as a window manager sends it when it closes a
  // window (or any other client may).
  void sendDeleteWindow(xcb_window_t window);

 private:
  xcb_atom_t atom(const char* name);
  QString atomName(xcb_atom_t atom);
  QStringList atomNames(xcb_window_t window, xcb_atom_t property);
  QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t* count = nullptr);
  void sendToRoot(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]);

  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = 0;
  QSize FScreenSize;
  QHash<QByteArray, xcb_atom_t> FAtoms;
};
