// The widget of a browser. Its context menu is the engine's standard menu, shown after the
// client has edited it.
#pragma once

#include <QWebEngineView>

#include "cef_base.h"

class EngineBrowser;
class EngineMenuModel;

class EngineView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit EngineView(QWidget* parent);

  // Selects the element at point (view coordinates) in the page's developer tools.
  void InspectAt(const QPoint& point);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  EngineBrowser* Browser() const;
  CefRefPtr<EngineMenuModel> StandardMenu();

  // A context menu requested only to learn the element under a point is not shown.
  bool FInspectPending = false;
};
