// A small client of the DevTools protocol served by the engine: the HTTP endpoints (/json/…)
// and one page's WebSocket, enough to evaluate script in the page the program shows.
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include "quessel_config.h"

class CdpClient : public QObject {
  Q_OBJECT

 public:
  // The build's DevTools port (QUESSEL_DEVTOOLS_PORT); the end-to-end tests need one.
  static constexpr quint16 kPort = QUESSEL_DEVTOOLS_PORT;

  struct HttpAnswer {
    bool connected = false;
    int status = 0;
    QByteArray body;
    QString error;
  };
  // GET on address:port, processing events while waiting.
  static HttpAnswer get(const QString& address, quint16 port, const QString& path, int timeoutMs = 5000);
  // The targets of /json/list on 127.0.0.1:kPort; empty when nothing answers.
  static QJsonArray targets();

  // Attaches to the first page target whose address `matches`, waiting for one to appear.
  bool attachToPage(const std::function<bool(const QString& url)>& matches, int timeoutMs);
  // The value of a script expression in the attached page (returned by value).
  std::optional<QJsonValue> evaluate(const QString& expression, int timeoutMs = 10000);
  // Waits until the expression yields `expected`.
  bool waitFor(const QString& expression, const QJsonValue& expected, int timeoutMs);
  // The result of any protocol method on the attached page; nullopt (see errorString) on error.
  std::optional<QJsonObject> command(const QString& method, const QJsonObject& params = {},
                                     int timeoutMs = 10000) {
    return call(method, params, timeoutMs);
  }

  QString errorString() const { return FError; }
  QString attachedUrl() const { return FUrl; }

 private:
  bool openWebSocket(const QString& address);
  std::optional<QJsonObject> call(const QString& method, const QJsonObject& params, int timeoutMs);
  void sendFrame(const QByteArray& payload, int opcode);
  void readFrames();

  QTcpSocket FSocket;
  QByteArray FBuffer;
  QByteArray FFragments;
  bool FUpgraded = false;
  int FNextId = 1;
  QHash<int, QJsonObject> FAnswers;
  QString FError;
  QString FUrl;
};
