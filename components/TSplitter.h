// A horizontal splitter bar docked between two areas of a vertical layout: dragging it moves
// the boundary, the area below it (Control) growing or shrinking by the distance dragged.
#pragma once

#include <QPointer>
#include <QWidget>

class TSplitter : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultMinSize = 30;

  explicit TSplitter(QWidget* parent = nullptr);

  // above gives up the space that below gains; below keeps a fixed height between drags.
  void Attach(QWidget* above, QWidget* below);
  QWidget* Control() const { return FBelow; }

  // Neither area is made smaller than this by dragging.
  int MinSize() const { return FMinSize; }
  void SetMinSize(int minSize) { FMinSize = minSize; }

  // Moves the boundary by dy pixels (positive: downwards), within the limits above.
  void MoveBy(int dy);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointer<QWidget> FAbove;
  QPointer<QWidget> FBelow;
  int FMinSize = kDefaultMinSize;
  // Resizes from the heights the two areas had when the move began.
  void Resize(int belowHeight, int aboveHeight, int dy);

  bool FDragging = false;
  int FStartY = 0;
  int FStartBelow = 0;
  int FStartAbove = 0;
};
