// The candidate's zoom input on every window of the program, locked down or not: Ctrl with plus
// (or equals), minus or 0, on the main keys or the keypad, and Ctrl with the wheel. Each becomes
// one request to the window that got it; what the owner takes is eaten, so the page never sees
// it, and what it leaves (a window that shows no page) goes on as it was. A touch pinch is the
// engine's own and is not looked at. Relies on Qt Widgets only.
#pragma once

#include <optional>

#include <QObject>

class QKeyEvent;
class QWidget;

class TZoomInputFilter : public QObject {
  Q_OBJECT

 public:
  enum class TZoom { In, Out, Reset };
  // One wheel notch, as Qt counts it.
  static constexpr int kNotch = 120;

  explicit TZoomInputFilter(QObject* parent = nullptr);
  // What a key asks for, if it is one of the zoom keys.
  static std::optional<TZoom> ZoomKey(const QKeyEvent& event);

 signals:
  // window: the top-level window the input came to. Handled stays false when the owner does not
  // zoom there. Meant for a direct connection.
  void zoom(QWidget* window, TZoom step, bool& handled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Ask(QObject* watched, TZoom step);
  // What the wheel turned towards the next notch (touchpads send parts of one).
  int FWheel = 0;
};
