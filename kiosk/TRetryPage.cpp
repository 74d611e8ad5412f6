#include "TRetryPage.h"

#include <QUrl>

namespace {

// Plain and large enough to read from a step back; the system's sans-serif font.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quessel</title>
<style>
html, body { height: 100%; margin: 0; }
body { display: flex; align-items: center; justify-content: center; background: #f2f2f2;
       color: #202020; font: 20px/1.5 sans-serif; }
main { max-width: 34em; padding: 2em; text-align: center; }
button { font: inherit; padding: 0.4em 1.8em; margin-top: 1em; cursor: pointer; }
</style></head>
<body><main>
<p>%1</p>
<p id="next">Trying again in <span id="seconds">%2</span> s.</p>
<button id="now" type="button">Try now</button>
</main>
<script>
(function () {
  var left = %2, seconds = document.getElementById("seconds"), next = document.getElementById("next");
  var ticks = setInterval(function () {
    left -= 1;
    if (left > 0) { seconds.textContent = left; return; }
    next.textContent = "Trying again\u2026";
    clearInterval(ticks);
  }, 1000);
  var now = document.getElementById("now");
  now.onclick = function () {
    next.textContent = "Trying again\u2026";
    clearInterval(ticks);
    // The program makes the try: a page under its own scheme may not go to the portal itself.
    location.replace("%3");
  };
})();
</script>
</body></html>
)";

}  // namespace

QString TRetryPage::Reason(cef_errorcode_t errorCode) {
  switch (errorCode) {
    case ERR_NAME_NOT_RESOLVED:
    case ERR_NAME_RESOLUTION_FAILED: return QStringLiteral("its address could not be found");
    case ERR_CONNECTION_REFUSED: return QStringLiteral("it refused the connection");
    case ERR_TIMED_OUT:
    case ERR_CONNECTION_TIMED_OUT: return QStringLiteral("it did not answer in time");
    case ERR_ADDRESS_UNREACHABLE:
    case ERR_INTERNET_DISCONNECTED:
    case ERR_NETWORK_CHANGED: return QStringLiteral("the network is not available");
    case ERR_INVALID_RESPONSE:
    case ERR_INVALID_CHUNKED_ENCODING:
    case ERR_CONTENT_DECODING_FAILED:
    case ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH:
    case ERR_INVALID_HTTP_RESPONSE:
    case ERR_RESPONSE_HEADERS_TRUNCATED: return QStringLiteral("its answer could not be read");
    default: break;
  }
  return QStringLiteral("the connection broke off");
}

QString TRetryPage::Html(cef_errorcode_t errorCode, const QString& failedUrl, qint64 seconds) {
  const QString host = QUrl(failedUrl).host();
  const QString what = (host.isEmpty() ? QStringLiteral("The page") : host) +
                       QStringLiteral(" cannot be reached right now: ") + Reason(errorCode) +
                       u'.';
  return QString::fromUtf8(kPage).arg(what.toHtmlEscaped(), QString::number(seconds),
                                       QString::fromLatin1(kTryNowUrl));
}
