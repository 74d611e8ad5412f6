// A pane that hosts one window of the engine as its child: keeps it covering the pane, passes
// the keyboard focus on to it and keeps every key typed there away from the window's
// keyboard navigation.
#pragma once

#include <QWidget>

#include "cef_types.h"

class TCefHostWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TCefHostWidget(QWidget* parent = nullptr);

  // The engine's window inside this pane, or none.
  virtual QWidget* HostedWindow() const = 0;

  // Where the engine's window goes: the pane's client rectangle.
  QRect ClientRect() const { return rect(); }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool focusNextPrevChild(bool next) override;

  // The engine's description of a window hosted here: a visible child covering the client
  // rectangle, named windowName.
  CefWindowInfo ChildWindowInfo(const CefString& windowName = CefString());

  // Moves and sizes the hosted window to the client rectangle (stacking order unchanged).
  void FitHostedWindow();
};
