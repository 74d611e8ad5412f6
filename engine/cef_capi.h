// The engine library's C entry points, resolved by name at start-up.
//
// Objects returned by an entry point carry one reference for the caller
// (CefRefPtr<T>::Adopt); objects passed in are referenced by the engine as long as it keeps them.
#pragma once

#include "cef_app.h"
#include "cef_browser.h"
#include "cef_client.h"
#include "cef_scheme.h"
#include "cef_types.h"
#include "cef_v8.h"

class CefRequestContext;
class CefBrowserHost;

extern "C" {

// -1 in the browser process; otherwise the finished sub-process's exit code.
int cef_execute_process(const cef_main_args_t* args, CefApp* application,
                        void* windows_sandbox_info);
int cef_initialize(const cef_main_args_t* args, const cef_settings_t* settings,
                   CefApp* application, void* windows_sandbox_info);
void cef_do_message_loop_work();
void cef_shutdown();
int cef_register_scheme_handler_factory(const cef_string_t* scheme_name,
                                        const cef_string_t* domain_name,
                                        CefSchemeHandlerFactory* factory);
CefBrowser* cef_browser_host_create_browser_sync(const cef_window_info_t* windowInfo,
                                                 CefClient* client, const cef_string_t* url,
                                                 const cef_browser_settings_t* settings,
                                                 CefRequestContext* request_context);
CefProcessMessage* cef_process_message_create(const cef_string_t* name);
int cef_register_extension(const cef_string_t* extension_name,
                           const cef_string_t* javascript_code, CefV8Handler* handler);
int cef_parse_url(const cef_string_t* url, cef_urlparts_t* parts);
int cef_create_url(const cef_urlparts_t* parts, cef_string_t* url);

// What the library is built on, for the program's version report: static text, callable before
// and without engine start; null for an entry this library does not know.
enum cef_version_entry_t {
  CEF_VERSION_ENGINE = 0,          // the engine's own release, e.g. Qt WebEngine's "6.8.2"
  CEF_VERSION_CHROMIUM = 1,        // the Chromium release it is based on
  CEF_VERSION_SECURITY_PATCH = 2,  // the newest Chromium release whose security fixes it carries
};
const char* cef_version_text(int entry);

// Script values, for native handlers of script extensions.
CefV8Value* cef_v8value_create_undefined();
CefV8Value* cef_v8value_create_null();
CefV8Value* cef_v8value_create_bool(int value);
CefV8Value* cef_v8value_create_int(int value);
CefV8Value* cef_v8value_create_double(double value);
CefV8Value* cef_v8value_create_string(const cef_string_t* value);
// An object carrying native data (user_data may be null); starts without members.
CefV8Value* cef_v8value_create_object(CefBaseRefCounted* user_data);
// A function whose calls reach handler->Execute under the given name.
CefV8Value* cef_v8value_create_function(const cef_string_t* name, CefV8Handler* handler);

// The context of the script whose native call runs now; null outside one.
CefV8Context* cef_v8context_get_current_context();

}  // extern "C"

#define CEF_V8_ENTRY_POINTS(X)   \
  X(cef_v8value_create_undefined) \
  X(cef_v8value_create_null)      \
  X(cef_v8value_create_bool)      \
  X(cef_v8value_create_int)       \
  X(cef_v8value_create_double)    \
  X(cef_v8value_create_string)    \
  X(cef_v8value_create_object)    \
  X(cef_v8value_create_function)

// Every entry point the program resolves; a library missing one is not usable.
#define CEF_ENTRY_POINTS(X)                  \
  X(cef_execute_process)                     \
  X(cef_initialize)                          \
  X(cef_do_message_loop_work)                \
  X(cef_shutdown)                            \
  X(cef_register_scheme_handler_factory)     \
  X(cef_browser_host_create_browser_sync)    \
  X(cef_process_message_create)              \
  X(cef_register_extension)                  \
  X(cef_parse_url)                           \
  X(cef_create_url)                          \
  X(cef_version_text)                        \
  X(cef_v8context_get_current_context)       \
  CEF_V8_ENTRY_POINTS(X)
