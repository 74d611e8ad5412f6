#include "DemoPortal.h"

#include <QUrlQuery>

namespace {

const QString kLoginPath = QStringLiteral("/tulma/barex/Login.aspx");

QString hostName(const QByteArray& hostHeader) {
  const qsizetype colon = hostHeader.lastIndexOf(':');
  return QString::fromLatin1(colon < 0 ? hostHeader : hostHeader.left(colon)).toLower();
}

QString formValue(const QString& encoded, const QString& name) {
  QString plusDecoded = encoded;
  plusDecoded.replace(u'+', u' ');
  return QUrlQuery(plusDecoded).queryItemValue(name, QUrl::FullyDecoded);
}

const char kStyle[] =
    "<style>body{font-family:sans-serif;background:#eef2f6;margin:0}"
    "main{max-width:26em;margin:4em auto;background:#fff;padding:1.5em 2em;border-radius:6px;"
    "box-shadow:0 1px 4px #0003}h1{font-size:1.4em;margin-top:0}label{display:block;margin:.8em 0 .2em}"
    "input[type=text],input[type=password],input[type=search]{width:100%;box-sizing:border-box;padding:.4em}"
    "button{margin-top:1em;padding:.4em 1.2em}.note{color:#a00}</style>";

FixtureRoute page(const QString& title, const QString& content) {
  return FixtureRoute::html(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                           "<title>%1</title>%2</head><body><main>%3</main></body></html>")
                                .arg(title.toHtmlEscaped(), QString::fromLatin1(kStyle), content)
                                .toUtf8());
}

}  // namespace

DemoPortal::DemoPortal(QString portalHost, QString searchHost)
    : FPortalHost(std::move(portalHost).toLower()), FSearchHost(std::move(searchHost).toLower()) {}

std::optional<FixtureRoute> DemoPortal::answer(const FixtureRequest& request) const {
  const QString host = hostName(request.host);
  if (host == FSearchHost) {
    if (request.path == u"/" || request.path == u"/search")
      return searchPage(formValue(request.query, QStringLiteral("q")));
    return std::nullopt;
  }
  if (host != FPortalHost) return std::nullopt;
  if (request.path == u"/") {
    FixtureRoute redirect;
    redirect.status = 302;
    redirect.reason = "Found";
    redirect.headers.append(std::pair<QByteArray, QByteArray>("Location", kLoginPath.toLatin1()));
    return redirect;
  }
  if (request.path != kLoginPath) return std::nullopt;
  if (request.method != "POST") return loginPage({});
  const QString body = QString::fromUtf8(request.body);
  const QString user = formValue(body, QStringLiteral("user")).trimmed();
  if (user.isEmpty() || formValue(body, QStringLiteral("password")).isEmpty())
    return loginPage(QStringLiteral("Enter a user name and a password."));
  return welcomePage(user);
}

FixtureRoute DemoPortal::loginPage(const QString& message) const {
  return page(QStringLiteral("Sign in — Competition portal"),
              QStringLiteral("<h1>Competition portal</h1>"
                             "<form method=\"post\" action=\"%1\">"
                             "<p class=\"note\">%2</p>"
                             "<label for=\"user\">User name</label><input type=\"text\" id=\"user\" name=\"user\" autofocus>"
                             "<label for=\"password\">Password</label><input type=\"password\" id=\"password\" name=\"password\">"
                             "<button type=\"submit\">Sign in</button></form>"
                             "<p>Demo portal: any user name and password sign in.</p>")
                  .arg(kLoginPath, message.toHtmlEscaped()));
}

FixtureRoute DemoPortal::welcomePage(const QString& user) const {
  return page(QStringLiteral("Welcome — Competition portal"),
              QStringLiteral("<h1>Welcome, %1</h1><p>You are signed in to the demo portal.</p>"
                             "<p><a href=\"http://%2/\">Search the web</a> · "
                             "<a href=\"%3\">Sign out</a></p>")
                  .arg(user.toHtmlEscaped(), FSearchHost.toHtmlEscaped(), kLoginPath));
}

FixtureRoute DemoPortal::searchPage(const QString& query) const {
  QString content = QStringLiteral("<h1>Demo search</h1><form action=\"/search\">"
                                   "<input type=\"search\" name=\"q\" value=\"%1\" autofocus>"
                                   "<button type=\"submit\">Search</button></form>")
                        .arg(query.toHtmlEscaped());
  if (!query.isEmpty())
    content += QStringLiteral("<p>No results for “%1” in the demo.</p>").arg(query.toHtmlEscaped());
  return page(QStringLiteral("Demo search"), content);
}
