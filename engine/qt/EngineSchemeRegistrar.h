// Declares custom URL schemes to Qt WebEngine (before the application object exists).
#pragma once

#include "cef_scheme.h"

class EngineSchemeRegistrar : public CefSchemeRegistrar {
 public:
  // standard: host syntax (scheme://host/path); local: pages of other schemes cannot load it.
  // display_isolated has no Qt WebEngine counterpart and is ignored.
  bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                       bool is_display_isolated) override;
};
