#include "TScreenCover.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

TScreenCover::TScreenCover(QWidget* window)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      FWindow(window) {
  setWindowTitle(QLatin1String(kTitle));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setCursor(Qt::BlankCursor);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
}

void TScreenCover::Cover(const QRect& screenGeometry) {
  if (geometry() != screenGeometry) setGeometry(screenGeometry);
  if (!isVisible()) show();
  raise();
}

void TScreenCover::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (FWindow) {
    FWindow->raise();
    FWindow->activateWindow();
  }
}

void TScreenCover::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void TScreenCover::keyPressEvent(QKeyEvent* event) { event->accept(); }
