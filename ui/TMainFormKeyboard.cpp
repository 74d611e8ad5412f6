// The window with the on-screen keyboard: room for it, and the focused field brought into view.
#include "TMainForm.h"

#include "components/TChromium.h"
#include "kiosk/TKeyboardRoom.h"

namespace {

// The innermost focused element, through the frames the page may reach, shown without moving
// more than needed.
constexpr char16_t kShowFocusedField[] =
    u"(function(){var e=document.activeElement;"
    u"try{while(e&&e.contentDocument&&e.contentDocument.activeElement)e=e.contentDocument.activeElement;}catch(x){}"
    u"if(e&&e!==document.body&&e.scrollIntoView)e.scrollIntoView({block:'nearest',inline:'nearest'});})();";

}  // namespace

void TMainForm::UseOnScreenKeyboard() {
  if (FKeyboardRoom) return;
  FKeyboardRoom = new TKeyboardRoom([this](QWidget* window) { BringFocusedFieldIntoView(window); }, this);
}

void TMainForm::BringFocusedFieldIntoView(QWidget* window) {
  CefRefPtr<CefBrowser> browser = crm->BrowserInWindow(window);
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (frame) frame->ExecuteJavaScript(kShowFocusedField, frame->GetURL(), 0);
}
