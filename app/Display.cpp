#include "Display.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace {

bool CanReachX11Display() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

std::string DisplayProblem() {
  if (IsSet("QT_QPA_PLATFORM") || IsSet("WAYLAND_DISPLAY")) return {};
  if (!IsSet("DISPLAY")) return "no display to open a window on (DISPLAY is not set)";
  if (!CanReachX11Display())
    return std::string("cannot open the display \"") + std::getenv("DISPLAY") + "\"";
  return {};
}
