#pragma once

#include "cef_browser.h"
#include "cef_menu_model.h"

class CefContextMenuParams : public virtual CefBaseRefCounted {
 public:
  // Where the menu was opened, in the view's coordinates.
  virtual int GetXCoord() = 0;
  virtual int GetYCoord() = 0;
  virtual int GetTypeFlags() = 0;
  virtual CefString GetLinkUrl() = 0;
  virtual CefString GetPageUrl() = 0;
  virtual CefString GetSelectionText() = 0;
  virtual bool IsEditable() = 0;
};

class CefContextMenuHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefContextMenuParams> params,
                                   CefRefPtr<CefMenuModel> model) {}
  // True when the handler carried the command out itself.
  virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefContextMenuParams> params, int command_id,
                                    cef_event_flags_t event_flags) {
    return false;
  }
  virtual void OnContextMenuDismissed(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
};
