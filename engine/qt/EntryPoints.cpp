// The engine library's C entry points; everything else in the library is hidden.
#pragma GCC visibility push(default)
#include "cef_capi.h"
#pragma GCC visibility pop

#include <QCoreApplication>
#include <QThread>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "EngineBrowser.h"
#include "EngineContext.h"
#include "EngineProcessMessage.h"
#include "EngineString.h"
#include "EngineV8Context.h"

namespace {

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

extern "C" {

int cef_execute_process(const cef_main_args_t* args, CefApp* application,
                        void* /*windows_sandbox_info*/) {
  if (!args) return -1;
  return EngineContext::Instance().ExecuteProcess(args->argc, args->argv, application);
}

int cef_initialize(const cef_main_args_t* args, const cef_settings_t* settings,
                   CefApp* application, void* /*windows_sandbox_info*/) {
  const cef_settings_t defaults;
  return EngineContext::Instance().Initialize(args ? args->argc : 0, args ? args->argv : nullptr,
                                              settings ? *settings : defaults, application)
             ? 1
             : 0;
}

void cef_do_message_loop_work() {
  EngineContext& context = EngineContext::Instance();
  if (!context.IsInitialized() || !onMainThread()) return;
  context.Events().Deliver();
}

void cef_shutdown() { EngineContext::Instance().Shutdown(); }

const char* cef_version_text(int entry) {
  // Qt WebEngine's run-time answers: the library in use, not the headers built against.
  switch (entry) {
    case CEF_VERSION_ENGINE: return qWebEngineVersion();
    case CEF_VERSION_CHROMIUM: return qWebEngineChromiumVersion();
    case CEF_VERSION_SECURITY_PATCH: return qWebEngineChromiumSecurityPatchVersion();
    default: return nullptr;
  }
}

int cef_register_scheme_handler_factory(const cef_string_t* scheme_name,
                                        const cef_string_t* domain_name,
                                        CefSchemeHandlerFactory* factory) {
  if (!scheme_name) return 0;
  return EngineContext::Instance().RegisterSchemeHandlerFactory(
             toQt(*scheme_name), domain_name ? toQt(*domain_name) : QString(), factory)
             ? 1
             : 0;
}

CefBrowser* cef_browser_host_create_browser_sync(const cef_window_info_t* windowInfo,
                                                 CefClient* client, const cef_string_t* url,
                                                 const cef_browser_settings_t* /*settings*/,
                                                 CefRequestContext* /*request_context*/) {
  if (!EngineContext::Instance().IsInitialized() || !onMainThread()) return nullptr;
  const cef_window_info_t none;
  const QString address = url ? toQt(*url) : QString();
  CefRefPtr<EngineBrowser> browser = EngineBrowser::Create(
      EngineContext::Instance(), windowInfo ? *windowInfo : none, client,
      address.isEmpty() ? QUrl() : QUrl(address), false);
  if (!browser) return nullptr;
  CefRefPtr<CefBrowser> result = browser.get();
  return result.Detach();
}

CefProcessMessage* cef_process_message_create(const cef_string_t* name) {
  CefRefPtr<CefProcessMessage> message = new EngineProcessMessage(name ? *name : CefString());
  return message.Detach();
}

int cef_register_extension(const cef_string_t* extension_name,
                           const cef_string_t* javascript_code, CefV8Handler* handler) {
  if (!extension_name || !javascript_code || !onMainThread()) return 0;
  const bool registered = EngineContext::Instance().Bridge().RegisterExtension(
      *extension_name, *javascript_code, handler);
  return registered ? 1 : 0;
}

CefV8Context* cef_v8context_get_current_context() {
  if (!onMainThread()) return nullptr;
  CefRefPtr<CefBrowser> caller = EngineContext::Instance().Bridge().Caller();
  if (!caller) return nullptr;
  CefRefPtr<CefV8Context> context = new EngineV8Context(caller);
  return context.Detach();
}

}  // extern "C"
