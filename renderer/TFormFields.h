// What the candidate has typed into a page, kept outside the page's render process so that a
// page whose renderer dies comes back with it. In every main frame, a script watches the form
// fields (text fields and areas, selects, check boxes, radio buttons, content-editable parts;
// never password, hidden or file fields) and, at most once a second after input, sends their
// state to the browser process as the message "formfields" [address, state]. The browser hands
// a state back as "restorefields" [address, state] once the page has loaded again; it is put
// into the fields of the same address only, with input and change events, so that the page's
// own scripts see it. Fields are found by id, else by name and place among those of the same
// name, else by their place in the document. Relies on the engine interface and components/.
#pragma once

#include <QString>

#include "cef_browser.h"

namespace TFormFields {

inline constexpr char16_t kStateMessage[] = u"formfields";
inline constexpr char16_t kRestoreMessage[] = u"restorefields";
// The most state text one page sends; a larger state is not kept.
inline constexpr qsizetype kMaxStateChars = 1 << 20;

// The watching script, run in every document before the page's own scripts.
CefString ExtensionSource();
// The script that puts state (as the page sent it) back into the fields.
QString RestoreScript(const QString& state);
// Registers the watching script; the engine's answer is returned.
bool Register();
// A "restorefields" message for browser: runs the restore in its main frame when that still
// shows the address the state belongs to. False for another message.
bool Restore(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
// Two addresses of the same page (as the page and the engine spell them).
bool SameAddress(const QString& a, const QString& b);

}  // namespace TFormFields
