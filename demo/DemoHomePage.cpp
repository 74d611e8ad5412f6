#include "DemoHomePage.h"

#include "DemoPage.h"

const QString DemoHomePage::kPath = QStringLiteral("/tulma/barex/Home.aspx");
const QString DemoHomePage::kPopupPath = QStringLiteral("/tulma/barex/Popup.aspx");
const QString DemoHomePage::kDownloadPath = QStringLiteral("/tulma/barex/files/quessel-demo.txt");

namespace {

// The greeting comes from app.hello(), which only Quessel gives a page. The crash button leaves a
// note in the tab's session storage (kept by the browser process, so it outlives the renderer),
// and the page that Quessel loads again reports it.
const char kScript[] = R"JS(
const said = document.getElementById('greeting');
try { said.textContent = '“' + app.hello() + '”'; }
catch (e) { said.textContent = 'nothing: this browser has no app object (' + e.message + ')'; }
const crashed = sessionStorage.getItem('demo-crashed-at');
if (crashed) {
  sessionStorage.removeItem('demo-crashed-at');
  document.getElementById('back').textContent =
    'Brought back ' + Math.round((Date.now() - Number(crashed)) / 1000) + ' s after the crash.';
}
document.getElementById('open').onclick = () =>
  window.open('%1?by=script', 'demo-popup', 'width=520,height=360');
document.getElementById('crash').onclick = () => {
  sessionStorage.setItem('demo-crashed-at', String(Date.now()));
  document.getElementById('back').textContent = 'Using up memory…';
  setTimeout(() => { const hoard = []; for (;;) hoard.push(new Array(1 << 20).fill(hoard.length)); }, 50);
};
)JS";

}  // namespace

FixtureRoute DemoHomePage::page(const QString& user, const QString& proof) {
  const QString items = QStringLiteral(
      "<h1>Welcome, %1</h1><p>You are signed in to the demo portal. Things to try in Quessel:</p><ol>"
      "<li>The greeting from <code>app.hello()</code>: <span class=\"said\" id=\"greeting\">…</span>"
      "<span class=\"then\">Quessel gives every page the script object <code>app</code>; "
      "other browsers have none.</span></li>"
      "<li><a href=\"%2\" target=\"_blank\">A pop-up from a link</a> · "
      "<button id=\"open\">A pop-up from a script</button>"
      "<span class=\"then\">Each opens a window of its own; its close button closes only that window.</span></li>"
      "<li><a href=\"%3\">Download a small file</a>"
      "<span class=\"then\">A save dialog opens in Quessel's program folder, proposing "
      "quessel-demo.txt.</span></li>"
      "<li><a href=\"local://c/tmp/\">A local folder</a> · <a href=\"local://c/etc/os-release\">a local file</a>"
      "<span class=\"then\">Nothing happens, on purpose: the engine lets no web page open "
      "<code>local:</code> addresses, so the portal cannot read the machine's files. Quessel opens "
      "them itself from its file command: a folder as a listing page, a file as it is.</span></li>"
      "<li><a href=\"http://home/search?q=Quessel\">Search for Quessel on the host “home”</a>"
      "<span class=\"then\">Quessel sends requests for the host home to the search host: the demo "
      "search page opens with the word filled in.</span></li>"
      "<li><button id=\"crash\">Crash this page</button> <span class=\"said\" id=\"back\"></span>"
      "<span class=\"then\">The page uses up memory until its renderer dies; Quessel loads it again "
      "by itself after a few seconds.</span></li>"
      "<li><a href=\"http://portal.invalid/\">A host that does not exist</a>"
      "<span class=\"then\">The name does not resolve: Quessel shows its own page, counts down and "
      "tries again by itself.</span></li>"
      "<li>Larger text: <kbd>Ctrl</kbd> and <kbd>+</kbd>, or <kbd>Ctrl</kbd> and the wheel"
      "<span class=\"then\">The page zooms in steps up to 500 %; <kbd>Ctrl</kbd> and <kbd>-</kbd> "
      "makes it smaller, <kbd>Ctrl</kbd> and <kbd>0</kbd> goes back. Start Quessel with "
      "<code>--quessel-zoom=125</code> for a larger start.</span></li>"
      "<li><label>A word <input type=\"text\"></label> · <label>a number <input type=\"number\"></label>"
      "<span class=\"then\">Started as <code>scripts/demo.sh --quessel-on-screen-keyboard</code>, a tap "
      "in a field brings the on-screen keyboard (the number pad for the number); the page makes room "
      "above it, and it goes when the field loses the focus.</span></li>"
      "</ol><p><a href=\"/tulma/barex/Logout.aspx\">Sign out</a></p>");
  const QString proofLine =
      proof.isEmpty() ? QString() : QStringLiteral("<p class=\"note\" id=\"proof\">%1</p>").arg(proof.toHtmlEscaped());
  return DemoPage::html(QStringLiteral("Home — Competition portal"),
                        proofLine + items.arg(user.toHtmlEscaped(), kPopupPath, kDownloadPath),
                        QString::fromUtf8(kScript).arg(kPopupPath));
}
