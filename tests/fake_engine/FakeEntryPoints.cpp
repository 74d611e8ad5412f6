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

int cef_register_scheme_handler_factory(const cef_string_t* scheme_name,
                                        const cef_string_t* domain_name,
                                        CefSchemeHandlerFactory* factory) {
  const QString scheme = scheme_name ? ToQt(*scheme_name) : QString();
  const QString domain = domain_name ? ToQt(*domain_name) : QString();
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
          .arg(url ? ToQt(*url) : QString()));
  if (!s.nextBrowser) return nullptr;
  CefRefPtr<FakeBrowser> browser = FakeEngine::MakeBrowser(*s.nextBrowser, client);
  if (windowInfo) browser->Window = *windowInfo;
  s.created = browser;
  // One reference for the caller.
  return CefRefPtr<CefBrowser>(browser.get()).Detach();
}

CefProcessMessage* cef_process_message_create(const cef_string_t* name) {
  const QString text = name ? ToQt(*name) : QString();
  Log(QStringLiteral("cef_process_message_create(%1)").arg(text));
  return CefRefPtr<CefProcessMessage>(new FakeProcessMessage(text)).Detach();
}

int cef_register_extension(const cef_string_t* extension_name, const cef_string_t*,
                           CefV8Handler*) {
  Log(QStringLiteral("cef_register_extension(%1)")
          .arg(extension_name ? ToQt(*extension_name) : QString()));
  return 1;
}

// Parsing and building follow the engine's rules: a canonical URL (host names in lower case,
// "/" as the path of a URL with a host), its spec filled in, and a spec, when given, taking
// precedence over the parts.
int cef_parse_url(const cef_string_t* url, cef_urlparts_t* parts) {
  if (!url || !parts) return 0;
  const QUrl u(ToQt(*url), QUrl::StrictMode);
  if (!u.isValid() || u.isRelative()) return 0;

  QString origin;
  if (!u.host().isEmpty()) {
    origin = u.scheme() + QStringLiteral("://") + u.host(QUrl::FullyEncoded);
    if (u.port() >= 0) origin += QLatin1Char(':') + QString::number(u.port());
    origin += QLatin1Char('/');
  }
  QString path = u.path(QUrl::FullyEncoded);
  if (path.isEmpty() && !u.host().isEmpty()) path = QStringLiteral("/");

  parts->spec = ToCef(u.toString(QUrl::FullyEncoded));
  parts->scheme = ToCef(u.scheme());
  parts->username = ToCef(u.userName(QUrl::FullyEncoded));
  parts->password = ToCef(u.password(QUrl::FullyEncoded));
  parts->host = ToCef(u.host(QUrl::FullyEncoded));
  parts->port = u.port() < 0 ? CefString() : ToCef(QString::number(u.port()));
  parts->origin = ToCef(origin);
  parts->path = ToCef(path);
  parts->query = ToCef(u.query(QUrl::FullyEncoded));
  return 1;
}

int cef_create_url(const cef_urlparts_t* parts, cef_string_t* url) {
  if (!parts || !url) return 0;
  QUrl u;
  if (!parts->spec.empty()) {
    u = QUrl(ToQt(parts->spec), QUrl::StrictMode);
  } else {
    if (parts->scheme.empty()) return 0;
    u.setScheme(ToQt(parts->scheme));
    if (!parts->username.empty()) u.setUserName(ToQt(parts->username), QUrl::TolerantMode);
    if (!parts->password.empty()) u.setPassword(ToQt(parts->password), QUrl::TolerantMode);
    if (!parts->port.empty()) {
      bool ok = false;
      const int port = ToQt(parts->port).toInt(&ok);
      if (!ok || port < 0 || port > 65535) return 0;
      u.setPort(port);
    }
    QString path = ToQt(parts->path);
    if (!parts->host.empty() && !path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    // Even an empty host adds an authority ("//"): a path without "/" first cannot follow one,
    // and a path starting "//" needs one, or it would read as the authority.
    if (!parts->host.empty() || path.startsWith(QLatin1String("//")))
      u.setHost(ToQt(parts->host), QUrl::TolerantMode);
    u.setPath(path, QUrl::TolerantMode);
    if (!parts->query.empty()) u.setQuery(ToQt(parts->query), QUrl::TolerantMode);
  }
  if (!u.isValid() || u.isRelative()) return 0;
  *url = ToCef(u.toString(QUrl::FullyEncoded));
  return 1;
}

}  // extern "C"
