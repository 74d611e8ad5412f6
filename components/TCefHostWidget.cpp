#include "TCefHostWidget.h"

#include <QKeyEvent>
#include <QPainter>

TCefHostWidget::TCefHostWidget(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The pane paints its own background, and only while nothing of the engine covers it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TCefHostWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Keys the page did not use come back here; Tab, Enter, Escape and the arrows must not
      // reach the window, where they would move the focus among its controls.
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

// Tab navigation asked for by a widget inside the pane (the engine's) stops here as well.
bool TCefHostWidget::focusNextPrevChild(bool) { return false; }

void TCefHostWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitHostedWindow();
}

void TCefHostWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (QWidget* hosted = HostedWindow()) {
    // Posted, not sent: the focus change that brought us here is still under way.
    QMetaObject::invokeMethod(
        hosted, [hosted] { hosted->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  }
}

void TCefHostWidget::paintEvent(QPaintEvent* event) {
  if (HostedWindow()) return;
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
}

void TCefHostWidget::FitHostedWindow() {
  if (QWidget* hosted = HostedWindow()) hosted->setGeometry(ClientRect());
}

CefWindowInfo TCefHostWidget::ChildWindowInfo(const CefString& windowName) {
  CefWindowInfo windowInfo;
  windowInfo.parent_window = static_cast<QWidget*>(this);
  windowInfo.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
  const QRect client = ClientRect();
  windowInfo.x = client.x();
  windowInfo.y = client.y();
  windowInfo.width = client.width();
  windowInfo.height = client.height();
  windowInfo.window_name = windowName;
  return windowInfo;
}
