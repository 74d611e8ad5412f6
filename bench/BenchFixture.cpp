#include "BenchFixture.h"

#include <QDateTime>
#include <QUrlQuery>

#include "FixtureServer.h"

namespace {

// Reports the load event (after it ran, so the report costs the page nothing) as a request.
constexpr char kReportLoad[] =
    "<script>addEventListener('load', () => setTimeout(() => "
    "fetch('/mark?name=' + encodeURIComponent(document.body.dataset.mark))));</script>";

// The table's: after the load event, once the next frame (the whole table laid out and painted)
// is done; the page keeps that moment by its clock in `shownAt`.
constexpr char kReportShown[] =
    "<script>addEventListener('load', () => requestAnimationFrame(() => setTimeout(() => {"
    " window.shownAt = performance.now(); fetch('/mark?name=table'); })));</script>";

}  // namespace

BenchFixture::BenchFixture(qint64 tableBytes, int soakPages, bool collapsedTable, bool ownThread)
    : FTableBytes(tableBytes), FSoakPages(soakPages), FCollapsedTable(collapsedTable) {
  if (!ownThread) return;
  FThread.setObjectName(QStringLiteral("bench-site"));
  FContext.moveToThread(&FThread);
  FThread.start();
}

BenchFixture::~BenchFixture() {
  onSiteThread([this] { FServer.reset(); });
  FThread.quit();
  FThread.wait();
}

void BenchFixture::onSiteThread(const std::function<void()>& work) {
  if (FThread.isRunning())
    QMetaObject::invokeMethod(&FContext, work, Qt::BlockingQueuedConnection);
  else
    work();
}

bool BenchFixture::listen() {
  bool listening = false;
  onSiteThread([this, &listening] {
        FServer = std::make_unique<FixtureServer>();
        FServer->route(loginPath(), FixtureRoute::html(loginPage()));
        FServer->route(QStringLiteral("/table"), FixtureRoute::html(tablePage(FTableBytes, FCollapsedTable)));
        FServer->route(QStringLiteral("/blank"), FixtureRoute::html("<!DOCTYPE html><title>Blank</title><body>blank"));
        FServer->route(QStringLiteral("/popup"), FixtureRoute::html("<!DOCTYPE html><title>Pop-up</title><body>pop-up"));
        FServer->route(QStringLiteral("/favicon.ico"), FixtureRoute::withType("image/x-icon", {}));
        FServer->setHandler([this](const FixtureRequest& request) -> std::optional<FixtureRoute> {
          const QUrlQuery query(request.query);
          if (request.path == u"/mark") {
            const QMutexLocker locker(&FMutex);
            FMarks.insert(query.queryItemValue(QStringLiteral("name")), QDateTime::currentMSecsSinceEpoch());
            return FixtureRoute::withType("text/plain", "ok");
          }
          if (request.path == u"/soak")
            return FixtureRoute::html(soakPage(query.queryItemValue(QStringLiteral("n")).toInt()));
          return std::nullopt;
        });
        listening = FServer->listen();
        FPort = FServer->port();
      });
  return listening;
}

qint64 BenchFixture::markedAt(const QString& mark) const {
  const QMutexLocker locker(&FMutex);
  return FMarks.value(mark, -1);
}

void BenchFixture::reset() {
  {
    const QMutexLocker locker(&FMutex);
    FMarks.clear();
  }
  onSiteThread([this] {
    if (FServer) FServer->clearLog();
  });
}

QString BenchFixture::loginPath() const { return QStringLiteral("/tulma/barex/Login.aspx"); }

QByteArray BenchFixture::loginPage() {
  return QByteArray(
             "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Sign in</title><style>"
             "body{font-family:sans-serif;background:#eef;margin:0}main{width:22em;margin:4em auto;"
             "background:#fff;padding:2em;border-radius:6px;box-shadow:0 2px 8px #0003}"
             "label{display:block;margin:.8em 0 .2em}input{width:100%;box-sizing:border-box}"
             "</style></head><body data-mark='login'><main><h1>Portal</h1>"
             "<form method='post'><label>User name<input name='user'></label>"
             "<label>Password<input name='password' type='password'></label>"
             "<p><button>Sign in</button></p></form></main>") +
         kReportLoad + "</body></html>";
}

QByteArray BenchFixture::soakPage(int n) const {
  // Calls app.hello() where there is one; every 10th page opens a pop-up and closes it; then
  // goes on to the next page, except at the pause and at the end, which it reports.
  const int next = (n == kSoakPause || n >= FSoakPages) ? -1 : n + 1;
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Soak %1</title></head>"
             "<body data-mark='soak%1'><h1>Page %1</h1><p>%2</p><script>"
             "addEventListener('load', async () => {"
             "  const pause = ms => new Promise(done => setTimeout(done, ms));"
             "  if (typeof app !== 'undefined') document.title = app.hello() + ' %1';"
             "  if (%1 % 10 === 0) { const w = window.open('/popup', 'soak');"
             "    await pause(150); if (w) w.close(); await pause(50); }"
             "  if (%3 < 0) fetch('/mark?name=soak%1'); else location.href = '/soak?n=%3';"
             "});</script></body></html>")
      .arg(n)
      .arg(QStringLiteral("Some text to lay out. ").repeated(40))
      .arg(next)
      .toUtf8();
}

QByteArray BenchFixture::tablePage(qint64 bytes, bool collapsed) {
  QByteArray page = QByteArray(
                        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Table</title><style>"
                        "td{border:1px solid #ccc;padding:2px 4px}") +
                    (collapsed ? "table{border-collapse:collapse}" : "") +
                    "</style></head><body data-mark='table'><table>";
  page.reserve(bytes + 1000);
  for (int row = 0; page.size() < bytes; ++row)
    page += QStringLiteral("<tr><td>%1</td><td>Item %1</td><td>%2</td><td>Group %3</td><td>%4</td></tr>\n")
                .arg(row)
                .arg(row * 37 % 1000 / 10.0, 0, 'f', 1)
                .arg(row % 17)
                .arg(row % 2 ? QStringLiteral("open") : QStringLiteral("closed"))
                .toUtf8();
  return page + "</table>" + kReportShown + "</body></html>";
}
