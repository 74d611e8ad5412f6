#include "DemoPortal.h"

#include <QUrl>
#include <QUrlQuery>

#include "DemoHomePage.h"
#include "DemoPage.h"

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");
const QString kLogoutPath = QStringLiteral("/tulma/barex/Logout.aspx");
const QByteArray kUserCookie = "demo_user";

QString hostName(const QByteArray& hostHeader) {
  const qsizetype colon = hostHeader.lastIndexOf(':');
  return QString::fromLatin1(colon < 0 ? hostHeader : hostHeader.left(colon)).toLower();
}

QString formValue(const QString& encoded, const QString& name) {
  QString plusDecoded = encoded;
  plusDecoded.replace(u'+', u' ');
  return QUrlQuery(plusDecoded).queryItemValue(name, QUrl::FullyDecoded);
}

// The signed-in user's name from the Cookie header; empty when nobody is signed in.
QString signedInUser(const FixtureRequest& request) {
  for (const QByteArray& cookie : request.header("Cookie").split(';')) {
    const QByteArray pair = cookie.trimmed();
    if (pair.startsWith(kUserCookie + '='))
      return QUrl::fromPercentEncoding(pair.mid(kUserCookie.size() + 1)).trimmed();
  }
  return {};
}

FixtureRoute redirect(const QString& path, const QByteArray& cookie = {}) {
  FixtureRoute route;
  route.status = 303;
  route.reason = "See Other";
  route.body.clear();
  route.headers.append(std::pair<QByteArray, QByteArray>("Location", path.toLatin1()));
  if (!cookie.isEmpty()) route.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", cookie));
  return route;
}

FixtureRoute popupPage(const QString& query) {
  return DemoPage::html(QStringLiteral("Pop-up — Competition portal"),
                        QStringLiteral("<h1>A pop-up window</h1><p>Opened %1. It is a window of its own; "
                                       "its close button closes only this window.</p>")
                            .arg(query == u"by=script" ? QStringLiteral("by a script")
                                                       : QStringLiteral("by a link with target=_blank")));
}

FixtureRoute downloadFile() {
  FixtureRoute route = FixtureRoute::withType(
      "text/plain; charset=utf-8", "A small file from the Quessel demo portal.\n");
  route.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"quessel-demo.txt\""));
  return route;
}

}  // namespace

DemoPortal::DemoPortal(QString portalHost, QString searchHost)
    : FPortalHost(std::move(portalHost).toLower()), FSearchHost(std::move(searchHost).toLower()) {}

std::optional<FixtureRoute> DemoPortal::answer(const FixtureRequest& request,
                                               const DemoProofVerifier::Result* proof) const {
  const QString host = hostName(request.host);
  if (host == FSearchHost) {
    if (request.path == u"/" || request.path == u"/search")
      return searchPage(formValue(request.query, QStringLiteral("q")));
    return std::nullopt;
  }
  if (host != FPortalHost) return std::nullopt;
  return portalAnswer(request, proof);
}

bool DemoPortal::isPortal(const FixtureRequest& request) const { return hostName(request.host) == FPortalHost; }

FixtureRoute DemoPortal::refusal(const DemoProofVerifier::Result& proof) {
  FixtureRoute route = DemoPage::html(
      QStringLiteral("Refused — Competition portal"),
      QStringLiteral("<h1>Only exam kiosks</h1><p>This portal answers Quessel exam kiosks only.</p><p>%1.</p>")
          .arg(proof.text().toHtmlEscaped()));
  route.status = 403;
  route.reason = "Forbidden";
  return route;
}

QByteArray DemoPortal::address(const FixtureRequest& request) {
  return "http://" + request.host + request.path.toLatin1() +
         (request.query.isEmpty() ? QByteArray() : '?' + request.query.toLatin1());
}

std::optional<FixtureRoute> DemoPortal::portalAnswer(const FixtureRequest& request,
                                                     const DemoProofVerifier::Result* proof) const {
  if (request.path == u"/") return redirect(kLoginPath);
  if (request.path == kLoginPath) {
    if (request.method != "POST") return loginPage({});
    const QString body = QString::fromUtf8(request.body);
    const QString user = formValue(body, QStringLiteral("user")).trimmed();
    if (user.isEmpty() || formValue(body, QStringLiteral("password")).isEmpty())
      return loginPage(QStringLiteral("Enter a user name and a password."));
    // Post, redirect, get: the home page can be loaded again without sending the form again.
    return redirect(DemoHomePage::kPath,
                    kUserCookie + '=' + QUrl::toPercentEncoding(user) + "; Path=/; HttpOnly; SameSite=Lax");
  }
  if (request.path == kLogoutPath) return redirect(kLoginPath, kUserCookie + "=; Path=/; Max-Age=0");
  const QString user = signedInUser(request);
  if (user.isEmpty()) return redirect(kLoginPath);
  if (request.path == DemoHomePage::kPath) return DemoHomePage::page(user, proof ? proof->text() : QString());
  if (request.path == DemoHomePage::kPopupPath) return popupPage(request.query);
  if (request.path == DemoHomePage::kDownloadPath) return downloadFile();
  return std::nullopt;
}

FixtureRoute DemoPortal::loginPage(const QString& message) const {
  return DemoPage::html(
      QStringLiteral("Sign in — Competition portal"),
      QStringLiteral("<h1>Competition portal</h1>"
                     "<form method=\"post\" action=\"%1\">"
                     "<p class=\"note\">%2</p>"
                     "<label for=\"user\">User name</label><input type=\"text\" id=\"user\" name=\"user\" autofocus>"
                     "<label for=\"password\">Password</label><input type=\"password\" id=\"password\" name=\"password\">"
                     "<button type=\"submit\">Sign in</button></form>"
                     "<p>Demo portal: any user name and password sign in.</p>")
          .arg(kLoginPath, message.toHtmlEscaped()));
}

FixtureRoute DemoPortal::searchPage(const QString& query) const {
  QString content = QStringLiteral("<h1>Demo search</h1><form action=\"/search\">"
                                   "<input type=\"search\" name=\"q\" value=\"%1\" autofocus>"
                                   "<button type=\"submit\">Search</button></form>")
                        .arg(query.toHtmlEscaped());
  if (!query.isEmpty())
    content += QStringLiteral("<p>No results for “%1” in the demo.</p>").arg(query.toHtmlEscaped());
  content += QStringLiteral("<p><a href=\"http://%1%2\">Back to the portal</a></p>")
                 .arg(FPortalHost.toHtmlEscaped(), DemoHomePage::kPath);
  return DemoPage::html(QStringLiteral("Demo search"), content);
}
