#include "X11Session.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QSet>

namespace {

struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

X11Session::X11Session() {
  int screenNumber = 0;
  FConnection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(FConnection)) {
    xcb_disconnect(FConnection);
    FConnection = nullptr;
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  FRoot = screens.data->root;
  FScreenSize = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
}

X11Session::~X11Session() {
  if (FConnection) xcb_disconnect(FConnection);
}

xcb_atom_t X11Session::atom(const char* name) {
  const QByteArray key(name);
  if (auto found = FAtoms.constFind(key); found != FAtoms.cend()) return *found;
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      FConnection, xcb_intern_atom(FConnection, 0, uint16_t(key.size()), key.constData()), nullptr));
  const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
  FAtoms.insert(key, value);
  return value;
}

QString X11Session::atomName(xcb_atom_t value) {
  Reply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(FConnection, xcb_get_atom_name(FConnection, value), nullptr));
  if (!reply) return {};
  return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QByteArray X11Session::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t* count) {
  if (count) *count = 0;
  if (!FConnection) return {};
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, window, name, type, 0, 1 << 16), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return {};
  const int length = xcb_get_property_value_length(reply.get());
  if (count) *count = reply->value_len;
  return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

QList<xcb_window_t> X11Session::clientWindowsOf(const QList<ProcessInfo>& processes) {
  QSet<qint64> pids;
  for (const ProcessInfo& process : processes) pids << process.pid;
  QList<xcb_window_t> windows;
  for (xcb_window_t window : clientWindows())
    if (pids.contains(pid(window))) windows << window;
  return windows;
}

QList<xcb_window_t> X11Session::clientWindows() {
  uint32_t count = 0;
  const QByteArray value = property(FRoot, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, &count);
  // No more than the bytes that came; none at all when the list is empty (memcpy to null).
  QList<xcb_window_t> windows(qMin<qsizetype>(count, value.size() / qsizetype(sizeof(xcb_window_t))));
  if (!windows.isEmpty())
    std::memcpy(windows.data(), value.constData(), size_t(windows.size()) * sizeof(xcb_window_t));
  return windows;
}

QString X11Session::title(xcb_window_t window) {
  const QByteArray name = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
  if (!name.isNull()) return QString::fromUtf8(name);
  return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

qint64 X11Session::pid(xcb_window_t window) {
  uint32_t count = 0;
  const QByteArray value = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, &count);
  if (count < 1) return 0;
  uint32_t pid = 0;
  std::memcpy(&pid, value.constData(), sizeof pid);
  return pid;
}

QStringList X11Session::state(xcb_window_t window) { return atomNames(window, atom("_NET_WM_STATE")); }

QStringList X11Session::allowedActions(xcb_window_t window) {
  return atomNames(window, atom("_NET_WM_ALLOWED_ACTIONS"));
}

QStringList X11Session::atomNames(xcb_window_t window, xcb_atom_t name) {
  uint32_t count = 0;
  const QByteArray value = property(window, name, XCB_ATOM_ATOM, &count);
  QStringList names;
  for (uint32_t i = 0; i < count; ++i) {
    xcb_atom_t item = 0;
    std::memcpy(&item, value.constData() + i * sizeof item, sizeof item);
    names << atomName(item);
  }
  return names;
}

bool X11Session::isMaximized(xcb_window_t window) {
  const QStringList names = state(window);
  return names.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT")) &&
         names.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

QRect X11Session::geometry(xcb_window_t window) {
  if (!FConnection) return {};
  Reply<xcb_get_geometry_reply_t> size(
      xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      FConnection, xcb_translate_coordinates(FConnection, window, FRoot, 0, 0), nullptr));
  if (!size || !origin) return {};
  return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
}

QRect X11Session::frameGeometry(xcb_window_t window) {
  uint32_t count = 0;
  const QByteArray value = property(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, &count);
  uint32_t extents[4] = {};  // left, right, top, bottom
  if (count >= 4 && value.size() >= qsizetype(sizeof extents)) std::memcpy(extents, value.constData(), sizeof extents);
  return geometry(window).adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

QList<xcb_window_t> X11Session::shownTopLevels() {
  QList<xcb_window_t> windows;
  if (!FConnection) return windows;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
  if (!tree) return windows;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        FConnection, xcb_get_window_attributes(FConnection, children[i]), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) windows << children[i];
  }
  return windows;
}

QString X11Session::windowManager() {
  uint32_t count = 0;
  const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
  QByteArray value = property(FRoot, check, XCB_ATOM_WINDOW, &count);
  if (count < 1) return {};
  xcb_window_t child = 0;
  std::memcpy(&child, value.constData(), sizeof child);
  // A stale property from a window manager that has gone points at a window that is gone too.
  value = property(child, check, XCB_ATOM_WINDOW, &count);
  if (count < 1) return {};
  const QString name = title(child);
  return name.isEmpty() ? QStringLiteral("unnamed") : name;
}

void X11Session::sendToRoot(xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::memcpy(event.data.data32, data, sizeof data);
  xcb_send_event(FConnection, 0, FRoot,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(FConnection);
}

void X11Session::sendDeleteWindow(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(FConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(FConnection);
}

void X11Session::setMaximized(xcb_window_t window, bool maximized) {
  // Source indication 2: a pager, i.e. the user's own request.
  sendToRoot(window, atom("_NET_WM_STATE"),
             {maximized ? 1u : 0u, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
              atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2u, 0u});
}

void X11Session::resize(xcb_window_t window, const QSize& size) {
  const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
  xcb_configure_window(FConnection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(FConnection);
}

void X11Session::requestClose(xcb_window_t window) {
  sendToRoot(window, atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2u, 0u, 0u, 0u});
}
