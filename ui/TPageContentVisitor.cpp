#include "TPageContentVisitor.h"

#include "TMainForm.h"
#include "components/TChromium.h"

TPageContentVisitor::TPageContentVisitor(const QString& head, const QString& address)
    : FHead(head), FAddress(address) {}

QString TPageContentVisitor::BuildPage(const QString& head, const QString& content) {
  // Only the angle brackets: the content is shown as it is, not made into markup.
  QString escaped = content;
  escaped.replace(u'<', QStringLiteral("&lt;"));
  escaped.replace(u'>', QStringLiteral("&gt;"));
  return head + escaped + QStringLiteral("</pre></body></html>");
}

void TPageContentVisitor::Visit(const CefString& string) {
  TMainForm* form = MainForm();
  if (!form) return;
  CefRefPtr<CefBrowser> browser = form->crm->Browser();
  if (!browser) return;
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) return;
  frame->LoadString(BuildPage(FHead, QString::fromStdU16String(string)).toStdU16String(),
                    FAddress.toStdU16String());
}
