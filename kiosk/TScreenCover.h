// A plain black window over one screen that is not the exam's: nothing of the X session shows
// there, and it offers nothing: no menu, no keys, no focus. A click on it gives the keyboard
// back to the exam's window. It bypasses the window manager, so it sits exactly on its screen
// and cannot be moved, resized or closed. Relies on Qt Widgets only.
#pragma once

#include <QPointer>
#include <QWidget>

class TScreenCover : public QWidget {
  Q_OBJECT

 public:
  // The title X tools see; the cover shows no title.
  static constexpr const char* kTitle = "Quessel screen cover";

  // window: what a click on the cover brings back to the front.
  explicit TScreenCover(QWidget* window);
  void Cover(const QRect& screenGeometry);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPointer<QWidget> FWindow;
};
