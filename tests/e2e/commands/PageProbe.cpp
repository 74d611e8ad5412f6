#include "PageProbe.h"

#include <memory>

#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "CdpClient.h"
#include "RunUntil.h"
#include "cef_string_visitor.h"

namespace {

class ContentCapture : public CefStringVisitor {
 public:
  explicit ContentCapture(std::shared_ptr<std::optional<QString>> out) : FOut(std::move(out)) {}
  void Visit(const CefString& string) override { *FOut = QString::fromStdU16String(string); }

 private:
  std::shared_ptr<std::optional<QString>> FOut;
};

}  // namespace

namespace PageProbe {

QWebEngineView* ViewOf(CefRefPtr<CefBrowser> browser) {
  if (!browser) return nullptr;
  return qobject_cast<QWebEngineView*>(static_cast<QWidget*>(browser->GetHost()->GetWindowHandle()));
}

QVariant Evaluate(CefRefPtr<CefBrowser> browser, const QString& script, int timeoutMs) {
  return Evaluate(ViewOf(browser), script, timeoutMs);
}

QVariant Evaluate(QWebEngineView* view, const QString& script, int timeoutMs) {
  if (!view) return {};
  // The answer may come after this call gave up: it must not write into a dead frame.
  auto answer = std::make_shared<std::optional<QVariant>>();
  view->page()->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
  if (!RunUntil([&] { return answer->has_value(); }, timeoutMs)) return {};
  return **answer;
}

std::optional<QString> Content(CefRefPtr<CefBrowser> browser, bool source, int timeoutMs) {
  auto content = std::make_shared<std::optional<QString>>();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) return std::nullopt;
  if (source)
    frame->GetSource(new ContentCapture(content));
  else
    frame->GetText(new ContentCapture(content));
  (void)RunUntil([&] { return content->has_value(); }, timeoutMs);
  return *content;
}

std::optional<QString> ServedDocument(CdpClient& client, QString* error) {
  // The Page domain only for this question: enabled, it would also take part in script dialogs.
  if (!client.command(QStringLiteral("Page.enable"))) {
    *error = client.errorString();
    return std::nullopt;
  }
  std::optional<QString> body;
  if (const auto tree = client.command(QStringLiteral("Page.getFrameTree"))) {
    const QJsonObject frame = tree->value(u"frameTree").toObject().value(u"frame").toObject();
    const auto content = client.command(
        QStringLiteral("Page.getResourceContent"),
        {{u"frameId"_qs, frame.value(u"id").toString()}, {u"url"_qs, frame.value(u"url").toString()}},
        30000);
    if (content && !content->value(u"base64Encoded").toBool())
      body = content->value(u"content").toString();
    else if (content)
      body = QString::fromUtf8(QByteArray::fromBase64(content->value(u"content").toString().toLatin1()));
  }
  if (!body) *error = client.errorString();
  client.command(QStringLiteral("Page.disable"));
  return body;
}

}  // namespace PageProbe
