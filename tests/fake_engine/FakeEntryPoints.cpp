// The C entry points of the fake engine: the same names the program resolves from the real one.
#include <QUrl>

#include "FakeEngine.h"
#include "FakeEngineState.h"
#include "cef_capi.h"

using FakeEngine::Log;

extern "C" {

int cef_execute_process(const cef_main_args_t*, CefApp* application, void*) {
  Log(QStringLiteral("cef_execute_process"));
  FakeState().app = application;
  return FakeState().executeProcessResult;
}

int cef_initialize(const cef_main_args_t*, const cef_settings_t* settings, CefApp* application,
                   void*) {
  Log(QStringLiteral("cef_initialize"));
  FakeState().app = application;
  if (settings) FakeState().settings = *settings;
  return FakeState().initializeResult;
}

void cef_do_message_loop_work() {
  FakeEngineState& s = FakeState();
  Log(QStringLiteral("cef_do_message_loop_work"));
  ++s.workCalls;
  ++s.workDepth;
  if (s.workDepth > s.maxWorkDepth) s.maxWorkDepth = s.workDepth;
  // A copy: the hook may replace itself while it runs.
  if (std::function<void()> hook = s.workHook) hook();
  --s.workDepth;
}

void cef_shutdown() { Log(QStringLiteral("cef_shutdown")); }

const char* cef_version_text(int entry) {
  switch (entry) {
    case CEF_VERSION_ENGINE: return "fake";
    case CEF_VERSION_CHROMIUM: return "0.0.0.0";
    case CEF_VERSION_SECURITY_PATCH: return "0.0.0.0";
    default: return nullptr;
  }
}

int cef_register_scheme_handler_factory(const cef_string_t* scheme_name,
                                        const cef_string_t* domain_name,
                                        CefSchemeHandlerFactory* factory) {
  const QString scheme = scheme_name ? toQt(*scheme_name) : QString();
  const QString domain = domain_name ? toQt(*domain_name) : QString();
  Log(QStringLiteral("cef_register_scheme_handler_factory(%1,%2)").arg(scheme, domain));
  FakeState().factories[scheme] = factory;
  return 1;
}

CefBrowser* cef_browser_host_create_browser_sync(const cef_window_info_t* windowInfo,
                                                 CefClient* client, const cef_string_t* url,
                                                 const cef_browser_settings_t*,
                                                 CefRequestContext*) {
  FakeEngineState& s = FakeState();
  Log(QStringLiteral("cef_browser_host_create_browser_sync(%1)")
          .arg(url ? toQt(*url) : QString()));
  if (!s.nextBrowser) return nullptr;
  CefRefPtr<FakeBrowser> browser = FakeEngine::MakeBrowser(*s.nextBrowser, client);
  if (windowInfo) browser->Window = *windowInfo;
  s.created = browser;
  // One reference for the caller.
  return CefRefPtr<CefBrowser>(browser.get()).Detach();
}

CefProcessMessage* cef_process_message_create(const cef_string_t* name) {
  const QString text = name ? toQt(*name) : QString();
  Log(QStringLiteral("cef_process_message_create(%1)").arg(text));
  return CefRefPtr<CefProcessMessage>(new FakeProcessMessage(text)).Detach();
}

int cef_register_extension(const cef_string_t* extension_name, const cef_string_t*,
                           CefV8Handler*) {
  Log(QStringLiteral("cef_register_extension(%1)")
          .arg(extension_name ? toQt(*extension_name) : QString()));
  return 1;
}

// No page calls in the fake engine.
CefV8Context* cef_v8context_get_current_context() { return nullptr; }

}  // extern "C"
