// quessel-demo-portal [--port N] [--port-file FILE] [--proof-key FILE]… [--accept-cfg DIGEST]…
//                     [--require-proof]
// Serves the demo portal and search pages on 127.0.0.1 until it is stopped; with a proof key it
// checks every request's kiosk proof, and with --require-proof refuses those without a valid one.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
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
  const QCommandLineOption keyOption(QStringLiteral("proof-key"),
                                     QStringLiteral("A kiosk key (its id in FILE.id) whose proofs are valid."),
                                     QStringLiteral("file"));
  const QCommandLineOption acceptOption(QStringLiteral("accept-cfg"),
                                        QStringLiteral("Accept only kiosks with this settings digest (repeatable)."),
                                        QStringLiteral("digest"));
  const QCommandLineOption requireOption(QStringLiteral("require-proof"),
                                         QStringLiteral("Answer 403 to every request without a valid kiosk proof."));
  options.addOption(portOption);
  options.addOption(portFileOption);
  options.addOption(keyOption);
  options.addOption(acceptOption);
  options.addOption(requireOption);
  options.process(app);

  const DemoPortal portal(QStringLiteral(QUESSEL_PORTAL_HOST), QStringLiteral(QUESSEL_SEARCH_HOST));
  DemoProofVerifier verifier(QStringLiteral(QUESSEL_PORTAL_HOST));
  for (const QString& file : options.values(keyOption)) {
    if (QString error; !verifier.addKeyFile(file, error)) {
      std::fprintf(stderr, "quessel-demo-portal: %s\n", qPrintable(error));
      return 1;
    }
  }
  for (const QString& digest : options.values(acceptOption)) verifier.acceptConfig(digest.toLatin1());
  const bool require = options.isSet(requireOption);
  if (require && !verifier.hasKeys()) {
    std::fprintf(stderr, "quessel-demo-portal: --require-proof needs --proof-key\n");
    return 1;
  }
  FixtureServer server;
  server.setHandler([&portal, &verifier, require](const FixtureRequest& request) -> std::optional<FixtureRoute> {
    if (!verifier.hasKeys() || !portal.isPortal(request)) return portal.answer(request);
    const DemoProofVerifier::Result proof =
        verifier.verify(request.method, DemoPortal::address(request), request.header("Quessel-Proof"),
                        QDateTime::currentSecsSinceEpoch());
    std::printf("  proof: %s\n", qPrintable(proof.text()));
    if (require && !proof.valid()) return DemoPortal::refusal(proof);
    return portal.answer(request, &proof);
  });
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
