// Keeps the field a candidate types into clear of the on-screen keyboard: while the keyboard
// shows, the top-level window that holds the focus (the main window or a pop-up) lays its
// contents out above the keyboard's rectangle, and the focused field is brought into view; when
// the keyboard goes or the focus moves to another window, that window gets its whole area back.
// Relies on Qt Widgets only: the keyboard is whatever input method the application has, and how
// a field is brought into view is the caller's business.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class TKeyboardRoom : public QObject {
  Q_OBJECT

 public:
  // bringIntoView: asked, once the window has made room, to show the focused field of the
  // top-level window it is given.
  explicit TKeyboardRoom(std::function<void(QWidget*)> bringIntoView, QObject* parent = nullptr);
  ~TKeyboardRoom() override;

  // The keyboard's rectangle in screen coordinates while it shows, else empty.
  static QRect KeyboardRect();
  // The room a window with the outer area `window` (screen coordinates) leaves at its foot for
  // a keyboard at `keyboard`: the height of their overlap, 0 when they do not overlap.
  static int RoomFor(const QRect& window, const QRect& keyboard);

 private:
  // Coalesces the input method's and the focus's changes into one update.
  void Schedule();
  void Update();
  void Release();

  std::function<void(QWidget*)> FBringIntoView;
  QPointer<QWidget> FWindow;
  int FRoom = 0;
  bool FScheduled = false;
};
