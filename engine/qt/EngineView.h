// The widget of a browser. Its context menu is the engine's standard menu, shown after the
// client has edited it.
#pragma once

#include <QDeadlineTimer>
#include <QWebEngineView>

#include "cef_base.h"

class EngineBrowserLink;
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
  EngineBrowserLink* Browser() const;
  CefRefPtr<EngineMenuModel> StandardMenu();

  // A context menu requested only to learn the element under a point is not shown. The page may
  // refuse that menu, so the request holds only for its own point and for a short while: a later
  // menu elsewhere or after that is the user's.
  QPoint FInspectPoint;
  QDeadlineTimer FInspectDeadline;
  bool FInspectPending = false;
};
