// quessel-demo-portal [--port N] [--port-file FILE]
// Serves the demo portal and search pages on 127.0.0.1 until it is stopped.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "DemoPortal.h"
#include "FixtureServer.h"
#include "quessel_config.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Demo portal for Quessel on 127.0.0.1"));
  options.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port; 0 takes a free one."),
                                      QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption portFileOption(QStringLiteral("port-file"),
                                          QStringLiteral("Write the port to this file once listening."),
                                          QStringLiteral("file"));
  options.addOption(portOption);
  options.addOption(portFileOption);
  options.process(app);

  const DemoPortal portal(QStringLiteral(QUESSEL_PORTAL_HOST), QStringLiteral(QUESSEL_SEARCH_HOST));
  FixtureServer server;
  server.setHandler([&portal](const FixtureRequest& request) { return portal.answer(request); });
  if (!server.listen(quint16(options.value(portOption).toUInt()))) {
    std::fprintf(stderr, "quessel-demo-portal: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  QObject::connect(&server, &FixtureServer::requestReceived, [](const FixtureRequest& request) {
    std::printf("%s %s%s%s (Host: %s)\n", request.method.constData(), qPrintable(request.path),
                request.query.isEmpty() ? "" : "?", qPrintable(request.query), request.host.constData());
    std::fflush(stdout);
  });
  if (options.isSet(portFileOption)) {
    QFile file(options.value(portFileOption));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(server.port()) + '\n') < 0) {
      std::fprintf(stderr, "quessel-demo-portal: cannot write %s\n", qPrintable(file.fileName()));
      return 1;
    }
  }
  std::printf("Demo portal on http://127.0.0.1:%u/ for %s and %s\n", server.port(), QUESSEL_PORTAL_HOST,
              QUESSEL_SEARCH_HOST);
  std::fflush(stdout);
  return app.exec();
}
