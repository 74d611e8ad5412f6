#include "EngineContextMenuParams.h"

#include <QWebEngineContextMenuRequest>

#include "EngineString.h"

EngineContextMenuParams::EngineContextMenuParams(const QWebEngineContextMenuRequest& request,
                                                 const QUrl& pageUrl)
    : FPosition(request.position()),
      FLinkUrl(request.linkUrl().toString()),
      FPageUrl(pageUrl.toString()),
      FSelection(request.selectedText()),
      FEditable(request.isContentEditable()) {
  if (!FLinkUrl.isEmpty()) FTypeFlags |= CM_TYPEFLAG_LINK;
  if (request.mediaType() != QWebEngineContextMenuRequest::MediaTypeNone)
    FTypeFlags |= CM_TYPEFLAG_MEDIA;
  if (!FSelection.isEmpty()) FTypeFlags |= CM_TYPEFLAG_SELECTION;
  if (FEditable) FTypeFlags |= CM_TYPEFLAG_EDITABLE;
}

CefString EngineContextMenuParams::GetLinkUrl() { return toCef(FLinkUrl); }
CefString EngineContextMenuParams::GetPageUrl() { return toCef(FPageUrl); }
CefString EngineContextMenuParams::GetSelectionText() { return toCef(FSelection); }
