#include "CdpClient.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

CdpClient::HttpAnswer CdpClient::get(const QString& address, quint16 port, const QString& path, int timeoutMs) {
  HttpAnswer answer;
  QTcpSocket socket;
  bool failed = false;
  QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { failed = true; });
  socket.connectToHost(address, port);
  if (!QTest::qWaitFor([&] { return failed || socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs) ||
      failed) {
    answer.error = socket.errorString();
    return answer;
  }
  answer.connected = true;
  failed = false;
  socket.write(QStringLiteral("GET %1 HTTP/1.1\r\nHost: %2:%3\r\nConnection: close\r\n\r\n")
                   .arg(path, address)
                   .arg(port)
                   .toLatin1());
  // Chromium's DevTools server keeps the connection open after its answer, whatever the request
  // says, so the answer is complete when its Content-Length is in, not when the socket closes.
  QByteArray raw;
  const auto complete = [&raw] {
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0) return false;
    static const QRegularExpression length(QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = length.match(QString::fromLatin1(raw.left(headEnd + 2)));
    return match.hasMatch() && raw.size() - headEnd - 4 >= match.captured(1).toLongLong();
  };
  (void)QTest::qWaitFor(
      [&] {
        raw += socket.readAll();
        return complete() || socket.state() == QAbstractSocket::UnconnectedState;
      },
      timeoutMs);
  raw += socket.readAll();
  const qsizetype headEnd = raw.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    answer.error = QStringLiteral("no complete HTTP answer");
    return answer;
  }
  answer.status = raw.mid(9, 3).toInt();
  answer.body = raw.mid(headEnd + 4);
  return answer;
}

QJsonArray CdpClient::targets() {
  const HttpAnswer answer = get(QStringLiteral("127.0.0.1"), kPort, QStringLiteral("/json/list"));
  return answer.status == 200 ? QJsonDocument::fromJson(answer.body).array() : QJsonArray();
}

bool CdpClient::attachToPage(const std::function<bool(const QString&)>& matches, int timeoutMs) {
  QString socketAddress;
  const bool found = QTest::qWaitFor(
      [&] {
        for (const QJsonValue& target : targets()) {
          const QJsonObject object = target.toObject();
          if (object.value(u"type").toString() == u"page" && matches(object.value(u"url").toString())) {
            socketAddress = object.value(u"webSocketDebuggerUrl").toString();
            FUrl = object.value(u"url").toString();
            return !socketAddress.isEmpty();
          }
        }
        return false;
      },
      timeoutMs);
  if (!found) {
    FError = QStringLiteral("no matching page among the DevTools targets: %1")
                 .arg(QString::fromUtf8(QJsonDocument(targets()).toJson(QJsonDocument::Compact)));
    return false;
  }
  if (!openWebSocket(socketAddress)) return false;
  // The list names a navigation's address before its document is in, while the page still holds
  // the one before (or the first empty one): attached once the committed document matches.
  QString committed;
  const bool arrived = QTest::qWaitFor(
      [&] {
        const std::optional<QJsonObject> tree = call(QStringLiteral("Page.getFrameTree"), {}, 2000);
        if (!tree) return false;
        const QJsonObject frame = tree->value(u"frameTree").toObject().value(u"frame").toObject();
        committed = frame.value(u"url").toString() + frame.value(u"urlFragment").toString();
        return matches(committed) || matches(frame.value(u"unreachableUrl").toString());
      },
      timeoutMs);
  if (!arrived) {
    FError = QStringLiteral("the page listed as %1 still holds %2").arg(FUrl, committed);
    return false;
  }
  return true;
}

bool CdpClient::openWebSocket(const QString& address) {
  const QUrl url(address);
  FSocket.abort();
  FBuffer.clear();
  FUpgraded = false;
  connect(&FSocket, &QTcpSocket::readyRead, this, &CdpClient::readFrames, Qt::UniqueConnection);
  FSocket.connectToHost(url.host(), quint16(url.port(80)));
  if (!FSocket.waitForConnected(5000)) {
    FError = QStringLiteral("cannot connect to %1: %2").arg(address, FSocket.errorString());
    return false;
  }
  QByteArray key(16, Qt::Uninitialized);
  for (char& byte : key) byte = char(QRandomGenerator::global()->bounded(256));
  FSocket.write(QStringLiteral("GET %1 HTTP/1.1\r\nHost: %2:%3\r\nUpgrade: websocket\r\n"
                               "Connection: Upgrade\r\nSec-WebSocket-Key: %4\r\n"
                               "Sec-WebSocket-Version: 13\r\n\r\n")
                    .arg(url.path(), url.host())
                    .arg(url.port(80))
                    .arg(QString::fromLatin1(key.toBase64()))
                    .toLatin1());
  if (!QTest::qWaitFor([this] { return FUpgraded || FSocket.state() != QAbstractSocket::ConnectedState; }, 5000) ||
      !FUpgraded) {
    FError = QStringLiteral("WebSocket upgrade refused by %1: %2").arg(address, QString::fromLatin1(FBuffer.left(200)));
    return false;
  }
  return true;
}

void CdpClient::sendFrame(const QByteArray& payload, int opcode) {
  QByteArray frame;
  frame.append(char(0x80 | opcode));
  // Frames from a client are always masked.
  if (payload.size() < 126) {
    frame.append(char(0x80 | payload.size()));
  } else if (payload.size() < 65536) {
    frame.append(char(0x80 | 126));
    frame.append(char(payload.size() >> 8)).append(char(payload.size() & 0xff));
  } else {
    frame.append(char(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.append(char((quint64(payload.size()) >> shift) & 0xff));
  }
  const quint32 mask = QRandomGenerator::global()->generate();
  const char maskBytes[4] = {char(mask >> 24), char(mask >> 16), char(mask >> 8), char(mask)};
  frame.append(maskBytes, 4);
  for (qsizetype i = 0; i < payload.size(); ++i) frame.append(char(payload[i] ^ maskBytes[i % 4]));
  FSocket.write(frame);
}

void CdpClient::readFrames() {
  FBuffer += FSocket.readAll();
  if (!FUpgraded) {
    const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    if (!FBuffer.startsWith("HTTP/1.1 101")) return;  // left in the buffer for the error text
    FBuffer.remove(0, headEnd + 4);
    FUpgraded = true;
  }
  for (;;) {
    if (FBuffer.size() < 2) return;
    const auto byte = [this](qsizetype i) { return quint8(FBuffer[i]); };
    const bool final = byte(0) & 0x80;
    const int opcode = byte(0) & 0x0f;
    quint64 length = byte(1) & 0x7f;
    qsizetype offset = 2;
    if (length == 126) {
      if (FBuffer.size() < 4) return;
      length = (quint64(byte(2)) << 8) | byte(3);
      offset = 4;
    } else if (length == 127) {
      if (FBuffer.size() < 10) return;
      length = 0;
      for (int i = 0; i < 8; ++i) length = (length << 8) | byte(2 + i);
      offset = 10;
    }
    if (quint64(FBuffer.size()) < offset + length) return;
    const QByteArray payload = FBuffer.mid(offset, qsizetype(length));
    FBuffer.remove(0, offset + qsizetype(length));

    if (opcode == 0x9) {
      sendFrame(payload, 0xA);
      continue;
    }
    if (opcode == 0x8) {
      FSocket.disconnectFromHost();
      return;
    }
    if (opcode != 0x0 && opcode != 0x1) continue;
    FFragments += payload;
    if (!final) continue;
    const QJsonObject message = QJsonDocument::fromJson(FFragments).object();
    FFragments.clear();
    // Events (no id) are not needed by the tests.
    if (message.contains(u"id")) FAnswers.insert(message.value(u"id").toInt(), message);
  }
}

std::optional<QJsonObject> CdpClient::call(const QString& method, const QJsonObject& params, int timeoutMs) {
  if (!FUpgraded || FSocket.state() != QAbstractSocket::ConnectedState) {
    FError = QStringLiteral("not attached to a page");
    return std::nullopt;
  }
  const int id = FNextId++;
  sendFrame(QJsonDocument(QJsonObject{{u"id"_qs, id}, {u"method"_qs, method}, {u"params"_qs, params}})
                .toJson(QJsonDocument::Compact),
            0x1);
  if (!QTest::qWaitFor([&] { return FAnswers.contains(id) || FSocket.state() != QAbstractSocket::ConnectedState; },
                       timeoutMs) ||
      !FAnswers.contains(id)) {
    FError = QStringLiteral("no answer to %1").arg(method);
    return std::nullopt;
  }
  const QJsonObject answer = FAnswers.take(id);
  if (answer.contains(u"error")) {
    FError = QString::fromUtf8(QJsonDocument(answer.value(u"error").toObject()).toJson(QJsonDocument::Compact));
    return std::nullopt;
  }
  return answer.value(u"result").toObject();
}

std::optional<QJsonValue> CdpClient::evaluate(const QString& expression, int timeoutMs) {
  const std::optional<QJsonObject> result =
      call(QStringLiteral("Runtime.evaluate"),
           {{u"expression"_qs, expression}, {u"returnByValue"_qs, true}}, timeoutMs);
  if (!result) return std::nullopt;
  if (result->contains(u"exceptionDetails")) {
    FError = QString::fromUtf8(QJsonDocument(result->value(u"exceptionDetails").toObject()).toJson(QJsonDocument::Compact));
    return std::nullopt;
  }
  return result->value(u"result").toObject().value(u"value");
}

bool CdpClient::waitFor(const QString& expression, const QJsonValue& expected, int timeoutMs) {
  return QTest::qWaitFor(
      [&] {
        const std::optional<QJsonValue> value = evaluate(expression, 2000);
        return value && *value == expected;
      },
      timeoutMs);
}
