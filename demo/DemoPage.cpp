#include "DemoPage.h"

namespace {

const char kStyle[] =
    "<style>body{font-family:sans-serif;background:#eef2f6;margin:0}"
    "main{max-width:40em;margin:3em auto;background:#fff;padding:1.5em 2em;border-radius:6px;"
    "box-shadow:0 1px 4px #0003}h1{font-size:1.4em;margin-top:0}label{display:block;margin:.8em 0 .2em}"
    "input[type=text],input[type=password],input[type=search]{width:100%;box-sizing:border-box;padding:.4em}"
    "button{margin-top:1em;padding:.4em 1.2em}.note{color:#a00}"
    "ol{padding-left:1.4em}li{margin:.7em 0}li button{margin:0;padding:.1em .6em;font:inherit}"
    "li label{display:inline;margin:0}li input[type=text]{width:auto}"
    ".then{display:block;color:#555;font-size:.9em}.said{font-weight:bold;color:#064}</style>";

}  // namespace

FixtureRoute DemoPage::html(const QString& title, const QString& content, const QString& script) {
  return FixtureRoute::html(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                           "<title>%1</title>%2</head><body><main>%3</main>%4</body></html>")
                                .arg(title.toHtmlEscaped(), QString::fromLatin1(kStyle), content,
                                     script.isEmpty() ? QString() : QStringLiteral("<script>%1</script>").arg(script))
                                .toUtf8());
}
