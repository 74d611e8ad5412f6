// Base of the application's render-process handler: every engine notification does nothing
// and every question is answered "not handled" until a subclass overrides it.
#pragma once

#include "cef_render_process_handler.h"

class TCefRenderProcessHandlerOwn : public CefRenderProcessHandler {
 public:
  TCefRenderProcessHandlerOwn() = default;
};
