#include "TSplitter.h"

#include <QMouseEvent>

#include <algorithm>

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SizeVerCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TSplitter::Attach(QWidget* above, QWidget* below) {
  FAbove = above;
  FBelow = below;
}

void TSplitter::MoveBy(int dy) {
  if (!FBelow) return;
  Resize(FBelow->height(), FAbove ? FAbove->height() : FMinSize, dy);
}

void TSplitter::Resize(int belowHeight, int aboveHeight, int dy) {
  if (!FBelow) return;
  // Moving down by dy takes dy from the area below and gives it to the area above; a drag
  // never pushes either area under the minimum (one already smaller is not made smaller).
  const int lowest = std::min(belowHeight, FMinSize);
  const int highest = std::max(belowHeight, belowHeight + aboveHeight - FMinSize);
  FBelow->setFixedHeight(std::clamp(belowHeight - dy, lowest, highest));
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FBelow) return QWidget::mousePressEvent(event);
  FDragging = true;
  FStartY = event->globalPosition().toPoint().y();
  FStartBelow = FBelow->height();
  FStartAbove = FAbove ? FAbove->height() : FMinSize;
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!FDragging) return QWidget::mouseMoveEvent(event);
  Resize(FStartBelow, FStartAbove, event->globalPosition().toPoint().y() - FStartY);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  FDragging = false;
}
