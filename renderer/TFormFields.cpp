#include "TFormFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "components/TCefScriptExtension.h"

namespace {

// The fields of the document in document order, each under its key: shared by the watching
// and the restoring script, so both find a field the same way.
constexpr char16_t kFields[] = uR"JS(
  function fields(doc) {
    var skip = {password: 1, hidden: 1, file: 1, submit: 1, button: 1, reset: 1, image: 1};
    var found = doc.querySelectorAll("input, textarea, select, [contenteditable]");
    var list = [], seen = {};
    for (var i = 0; i < found.length; i++) {
      var e = found[i], kind;
      if (e.localName === "input") {
        var type = (e.type || "").toLowerCase();
        if (skip[type]) continue;
        kind = type === "checkbox" || type === "radio" ? "check" : "value";
      } else if (e.localName === "textarea") {
        kind = "value";
      } else if (e.localName === "select") {
        kind = "select";
      } else {
        // The outermost editable element holds the text.
        if (!e.isContentEditable || (e.parentElement && e.parentElement.isContentEditable)) continue;
        kind = "html";
      }
      var key;
      if (e.id) {
        key = "#" + e.id;
      } else if (kind !== "html" && e.name) {
        var same = e.localName + ":" + e.name;
        seen[same] = (seen[same] || 0) + 1;
        key = "n:" + same + ":" + (seen[same] - 1);
      } else {
        var path = "";
        for (var n = e; n && n.nodeType === 1; n = n.parentElement) {
          var place = 1;
          for (var s = n.previousElementSibling; s; s = s.previousElementSibling)
            if (s.localName === n.localName) place++;
          path = "/" + n.localName + "[" + place + "]" + path;
        }
        key = "p:" + path;
      }
      list.push({key: key, kind: kind, element: e});
    }
    return list;
  }
)JS";

constexpr char16_t kWatch[] = uR"JS(
native function formfields(url, state);
(function () {
  var G = globalThis;
  if (G !== G.top || G.location.protocol === "devtools:") return;
  var doc = G.document, text = JSON.stringify, now = Date.now, later = setTimeout;
  var Touched = WeakSet, touch = WeakSet.prototype.add, touched = WeakSet.prototype.has;
  var mark = new Touched();
  %1
  function changedFromStart(f) {
    var e = f.element;
    if (f.kind === "check") return e.checked !== e.defaultChecked;
    if (f.kind === "value") return e.value !== e.defaultValue;
    if (f.kind === "select") {
      for (var i = 0; i < e.options.length; i++)
        if (e.options[i].selected !== e.options[i].defaultSelected) return true;
    }
    return false;
  }
  function state() {
    var list = fields(doc), out = [];
    for (var i = 0; i < list.length; i++) {
      var f = list[i], e = f.element;
      if (!touched.call(mark, e) && !changedFromStart(f)) continue;
      var entry = {k: f.key};
      if (f.kind === "check") entry.c = e.checked;
      else if (f.kind === "value") entry.v = e.value;
      else if (f.kind === "html") entry.h = e.innerHTML;
      else {
        entry.s = [];
        for (var j = 0; j < e.options.length; j++) if (e.options[j].selected) entry.s.push(e.options[j].value);
      }
      out.push(entry);
    }
    return text(out);
  }
  var last = -1e9, timer = 0;
  function send() {
    timer = 0;
    last = now();
    try {
      var s = state();
      if (s.length <= %2) formfields(String(G.location.href), s);
    } catch (e) {}
  }
  function changed(event) {
    var t = event.target;
    // Typing in an editable part reports its outermost editable element.
    while (t && t.nodeType === 1 && t.isContentEditable && t.parentElement && t.parentElement.isContentEditable)
      t = t.parentElement;
    if (t && t.nodeType === 1) touch.call(mark, t);
    if (timer) return;
    var wait = last + 1000 - now();
    if (wait <= 0) send();
    else timer = later(send, wait);
  }
  doc.addEventListener("input", changed, true);
  doc.addEventListener("change", changed, true);
})();
)JS";

constexpr char16_t kRestore[] = uR"JS(
(function (entries) {
  %1
  var list = fields(document), byKey = {};
  for (var i = 0; i < list.length; i++) if (!(list[i].key in byKey)) byKey[list[i].key] = list[i];
  function fire(e, change) {
    e.dispatchEvent(new Event("input", {bubbles: true}));
    if (change) e.dispatchEvent(new Event("change", {bubbles: true}));
  }
  for (var n = 0; n < entries.length; n++) {
    var entry = entries[n], f = byKey[entry.k];
    if (!f) continue;
    var e = f.element;
    try {
      if (f.kind === "check" && typeof entry.c === "boolean") {
        if (e.checked !== entry.c) { e.checked = entry.c; fire(e, true); }
      } else if (f.kind === "value" && typeof entry.v === "string") {
        if (e.value !== entry.v) { e.value = entry.v; fire(e, true); }
      } else if (f.kind === "select" && Array.isArray(entry.s)) {
        for (var j = 0; j < e.options.length; j++) e.options[j].selected = entry.s.indexOf(e.options[j].value) >= 0;
        fire(e, true);
      } else if (f.kind === "html" && typeof entry.h === "string") {
        if (e.innerHTML !== entry.h) { e.innerHTML = entry.h; fire(e, false); }
      }
    } catch (x) {}
  }
})(%2);
)JS";

}  // namespace

namespace TFormFields {

CefString ExtensionSource() {
  return QString::fromStdU16String(kWatch)
      .arg(QString::fromStdU16String(kFields))
      .arg(kMaxStateChars)
      .toStdU16String();
}

QString RestoreScript(const QString& state) {
  // Only a list of entries goes in, as JSON data, never as code.
  const QJsonDocument parsed = QJsonDocument::fromJson(state.toUtf8());
  const QJsonArray entries = parsed.isArray() ? parsed.array() : QJsonArray();
  return QString::fromStdU16String(kRestore)
      .arg(QString::fromStdU16String(kFields),
           QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
}

bool Register() { return TCefScriptExtension::RegisterMessenger(u"v8/form-fields", ExtensionSource()); }

bool SameAddress(const QString& a, const QString& b) {
  return !a.isEmpty() && QUrl(a).toEncoded() == QUrl(b).toEncoded();
}

bool Restore(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  if (!message || message->GetName() != kRestoreMessage) return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!arguments || arguments->GetSize() < 2 || !frame) return true;
  const QString url = QString::fromStdU16String(arguments->GetString(0));
  if (!SameAddress(url, QString::fromStdU16String(frame->GetURL()))) return true;
  const QString script = RestoreScript(QString::fromStdU16String(arguments->GetString(1)));
  frame->ExecuteJavaScript(script.toStdU16String(), frame->GetURL(), 0);
  return true;
}

}  // namespace TFormFields
