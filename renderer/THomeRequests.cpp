#include "THomeRequests.h"

#include "components/TCefScriptExtension.h"

namespace {

// A JavaScript string literal; a build setting is text, not code.
QString JsLiteral(const QString& text) {
  QString literal = QStringLiteral("\"");
  for (const QChar c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
      literal += c;
    else
      literal += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QChar(u'0'));
  }
  return literal + u'"';
}

}  // namespace

namespace THomeRequests {

CefString ExtensionSource(const QString& searchHost) {
  // The page's own objects are taken before any of its scripts runs. The host is compared
  // parsed (lower case, as the window's parser gives it), exactly; the port and all else stay.
  const QString source = QStringLiteral(R"JS(
(function () {
  var searchHost = %1;
  var Url = URL, Str = String, Req = Request, slice = Array.prototype.slice;
  function readdress(url) {
    var parsed;
    try { parsed = new Url(url, document.baseURI); } catch (e) { return url; }
    if (parsed.hostname !== "home") return url;
    parsed.hostname = searchHost;
    return parsed.href;
  }
  var open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url) {
    var args = slice.call(arguments);
    if (args.length > 1) args[1] = readdress(Str(url));
    return open.apply(this, args);
  };
  var fetchOwn = globalThis.fetch;
  globalThis.fetch = function (input, init) {
    if (input instanceof Req) {
      var to = readdress(input.url);
      if (to !== input.url) input = new Req(to, input);
    } else {
      input = readdress(Str(input));
    }
    return fetchOwn.call(this, input, init);
  };
})();
)JS")
                             .arg(JsLiteral(searchHost));
  return source.toStdU16String();
}

bool Register(const QString& searchHost) {
  return TCefScriptExtension::Register(u"v8/home-requests", ExtensionSource(searchHost));
}

}  // namespace THomeRequests
