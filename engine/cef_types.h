// Plain records and constants of the engine interface.
#pragma once

#include <cstdint>

#include "cef_base.h"

// On this platform a window handle is the toolkit widget (a QWidget*), opaque here.
using cef_window_handle_t = void*;

struct cef_main_args_t {
  int argc = 0;
  char** argv = nullptr;
};
using CefMainArgs = cef_main_args_t;

enum cef_log_severity_t {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_DISABLE = 99,
};

enum cef_state_t { STATE_DEFAULT = 0, STATE_ENABLED, STATE_DISABLED };

// Zero-filled means "the engine's own default" for every field.
struct cef_settings_t {
  bool single_process = false;
  bool no_sandbox = false;
  CefString browser_subprocess_path;
  bool multi_threaded_message_loop = false;
  bool windowless_rendering_enabled = false;
  bool command_line_args_disabled = false;
  CefString cache_path;
  bool persist_session_cookies = false;
  CefString user_agent;
  CefString product_version;
  CefString locale;
  CefString log_file;
  int log_severity = LOGSEVERITY_DEFAULT;
  CefString javascript_flags;
  CefString resources_dir_path;
  CefString locales_dir_path;
  bool pack_loading_disabled = false;
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  int context_safety_implementation = 0;
  bool ignore_certificate_errors = false;
  uint32_t background_color = 0;
  // Starts with an empty browsing context: whatever an earlier run left in cache_path (cookies,
  // storage, cache, permissions, history) is removed before the first page.
  bool clean_start = false;
};
using CefSettings = cef_settings_t;

// Window style bits (the values of the classic child-window styles).
enum : uint32_t {
  WS_CHILD = 0x40000000u,
  WS_VISIBLE = 0x10000000u,
  WS_CLIPSIBLINGS = 0x04000000u,
  WS_CLIPCHILDREN = 0x02000000u,
  WS_TABSTOP = 0x00010000u,
};

struct cef_window_info_t {
  uint32_t ex_style = 0;
  CefString window_name;
  uint32_t style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  cef_window_handle_t parent_window = nullptr;
  void* menu = nullptr;
  bool windowless_rendering_enabled = false;
  bool transparent_painting_enabled = false;
  cef_window_handle_t window = nullptr;  // filled by the engine
};
using CefWindowInfo = cef_window_info_t;

struct cef_browser_settings_t {
  CefString standard_font_family;
  CefString fixed_font_family;
  int default_font_size = 0;
  CefString default_encoding;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t plugins = STATE_DEFAULT;
  cef_state_t image_loading = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t web_security = STATE_DEFAULT;
};
using CefBrowserSettings = cef_browser_settings_t;

struct cef_popup_features_t {
  int x = 0;
  bool xSet = false;
  int y = 0;
  bool ySet = false;
  int width = 0;
  bool widthSet = false;
  int height = 0;
  bool heightSet = false;
  bool menuBarVisible = true;
  bool statusBarVisible = true;
  bool toolBarVisible = true;
  bool scrollbarsVisible = true;
  bool dialog = false;
};
using CefPopupFeatures = cef_popup_features_t;

// A URL split into its parts; every part empty to start with.
struct cef_urlparts_t {
  CefString spec;
  CefString scheme;
  CefString username;
  CefString password;
  CefString host;
  CefString port;
  CefString origin;
  CefString path;
  CefString query;
};
using CefURLParts = cef_urlparts_t;

struct cef_point_t {
  int x = 0;
  int y = 0;
};
using CefPoint = cef_point_t;

struct cef_rect_t {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum cef_process_id_t { PID_BROWSER = 0, PID_RENDERER = 1 };
using CefProcessId = cef_process_id_t;

using cef_errorcode_t = int;
enum : int {
  ERR_NONE = 0,
  ERR_ABORTED = -3,
  // A history move to a form's answer that the cache no longer holds: not sent again unasked.
  ERR_CACHE_MISS = -400,
  ERR_TIMED_OUT = -7,
  ERR_NETWORK_CHANGED = -21,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_ABORTED = -103,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_CONNECTION_TIMED_OUT = -118,
  ERR_NAME_RESOLUTION_FAILED = -137,
  ERR_NETWORK_ACCESS_DENIED = -138,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_INVALID = -207,
  ERR_INVALID_RESPONSE = -320,
  ERR_INVALID_CHUNKED_ENCODING = -321,
  ERR_EMPTY_RESPONSE = -324,
  ERR_CONTENT_DECODING_FAILED = -330,
  ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH = -349,
  ERR_CONTENT_LENGTH_MISMATCH = -354,
  ERR_INCOMPLETE_CHUNKED_ENCODING = -355,
  ERR_RESPONSE_HEADERS_TRUNCATED = -357,
  ERR_INVALID_HTTP_RESPONSE = -370,
};

using cef_event_flags_t = uint32_t;

// How a navigation came about: a source, with qualifiers in the high bits.
enum cef_transition_type_t : uint32_t {
  TT_LINK = 0,      // a link, or a script of the page
  TT_EXPLICIT = 1,  // the program asked for the address
  TT_FORM_SUBMIT = 7,
  TT_RELOAD = 8,
  TT_SOURCE_MASK = 0xFF,
  TT_FORWARD_BACK_FLAG = 0x01000000,
  TT_CLIENT_REDIRECT_FLAG = 0x40000000,
  TT_SERVER_REDIRECT_FLAG = 0x80000000,
};

// How a render process ended other than normally.
enum cef_termination_status_t {
  TS_ABNORMAL_TERMINATION = 0,  // ended with a non-zero exit code
  TS_PROCESS_WAS_KILLED,        // killed by a signal (SIGKILL, SIGTERM …)
  TS_PROCESS_CRASHED,           // crashed (segmentation fault and the like)
  TS_PROCESS_OOM,               // ran out of memory
};

enum cef_menu_item_type_t {
  MENUITEMTYPE_NONE = 0,
  MENUITEMTYPE_COMMAND,
  MENUITEMTYPE_CHECK,
  MENUITEMTYPE_RADIO,
  MENUITEMTYPE_SEPARATOR,
  MENUITEMTYPE_SUBMENU,
};

// What a context menu was opened on (bit set).
enum : int {
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
};

enum cef_value_type_t {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
};

enum cef_resource_type_t {
  RT_MAIN_FRAME = 0,
  RT_SUB_FRAME,
  RT_STYLESHEET,
  RT_SCRIPT,
  RT_IMAGE,
  RT_FONT_RESOURCE,
  RT_SUB_RESOURCE,
  RT_OBJECT,
  RT_MEDIA,
  RT_WORKER,
  RT_SHARED_WORKER,
  RT_PREFETCH,
  RT_FAVICON,
  RT_XHR,
  RT_PING,
  RT_SERVICE_WORKER,
};

// What a page may ask to use (bit set).
enum cef_permission_request_types_t : uint32_t {
  CEF_PERMISSION_TYPE_NONE = 0,
  CEF_PERMISSION_TYPE_CAMERA_STREAM = 1u << 0,
  CEF_PERMISSION_TYPE_MIC_STREAM = 1u << 1,
  CEF_PERMISSION_TYPE_GEOLOCATION = 1u << 2,
  CEF_PERMISSION_TYPE_NOTIFICATIONS = 1u << 3,
  CEF_PERMISSION_TYPE_SCREEN_CAPTURE = 1u << 4,
  CEF_PERMISSION_TYPE_POINTER_LOCK = 1u << 5,
  CEF_PERMISSION_TYPE_CLIPBOARD = 1u << 6,
  CEF_PERMISSION_TYPE_LOCAL_FONTS = 1u << 7,
  // Reading or writing a file or folder of the disk that the page holds a handle of.
  CEF_PERMISSION_TYPE_FILE_SYSTEM = 1u << 8,
};

enum cef_permission_request_result_t {
  CEF_PERMISSION_RESULT_ACCEPT = 0,
  CEF_PERMISSION_RESULT_DENY,
  CEF_PERMISSION_RESULT_DISMISS,
};

// Command ids of the engine's own context-menu items that the client may need to tell apart.
enum cef_menu_id_t {
  MENU_ID_BACK = 100,
  MENU_ID_FORWARD = 101,
  MENU_ID_RELOAD = 102,
  MENU_ID_RELOAD_NOCACHE = 103,
  MENU_ID_STOPLOAD = 104,
  MENU_ID_UNDO = 110,
  MENU_ID_REDO = 111,
  MENU_ID_CUT = 112,
  MENU_ID_COPY = 113,
  MENU_ID_PASTE = 114,
  MENU_ID_DELETE = 115,
  MENU_ID_SELECT_ALL = 116,
  MENU_ID_PASTE_AND_MATCH_STYLE = 117,
  MENU_ID_VIEW_SOURCE = 132,
  MENU_ID_SPELLCHECK_SUGGESTION_0 = 200,
  MENU_ID_SPELLCHECK_SUGGESTION_LAST = 204,
};
