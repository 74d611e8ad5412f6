// What a context menu was opened on, taken from Qt WebEngine's context menu request.
#pragma once

#include <QPoint>
#include <QString>
#include <QUrl>

#include "cef_context_menu_handler.h"

class QWebEngineContextMenuRequest;

class EngineContextMenuParams : public CefContextMenuParams {
 public:
  EngineContextMenuParams(const QWebEngineContextMenuRequest& request, const QUrl& pageUrl);

  int GetXCoord() override { return FPosition.x(); }
  int GetYCoord() override { return FPosition.y(); }
  int GetTypeFlags() override { return FTypeFlags; }
  CefString GetLinkUrl() override;
  CefString GetPageUrl() override;
  CefString GetSelectionText() override;
  bool IsEditable() override { return FEditable; }

 private:
  QPoint FPosition;
  int FTypeFlags = CM_TYPEFLAG_PAGE;
  QString FLinkUrl;
  QString FPageUrl;
  QString FSelection;
  bool FEditable = false;
};
