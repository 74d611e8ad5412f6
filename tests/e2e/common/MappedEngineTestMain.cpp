#include "MappedEngineTestMain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "E2eEnvironment.h"

namespace E2e {

quint16 freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  quint16 port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

QString hostResolverRules(quint16 port, const QStringList& hosts) {
  QString rules = hostResolverRules(port);
  for (const QString& host : hosts) rules += QStringLiteral(", MAP %1 127.0.0.1:%2").arg(host).arg(port);
  return rules;
}

}  // namespace E2e

namespace {

// The engine may keep pointers into argv for the life of the process.
std::vector<std::string> MappedArguments;
std::vector<char*> MappedArgv;

}  // namespace

int RunMappedEngineTest(int argc, char** argv, const QStringList& hosts,
                        const std::function<int(quint16 port, int, char**)>& tests) {
  for (int i = 0; i < argc; ++i)
    if (std::strncmp(argv[i], "--type=", 7) == 0)
      return RunEngineTest(argc, argv, [](int, char**) { return 0; });

  const quint16 port = E2e::freeLoopbackPort();
  if (port == 0) {
    std::fprintf(stderr, "no free loopback port for the fixture\n");
    return 1;
  }
  for (int i = 0; i < argc; ++i) MappedArguments.emplace_back(argv[i]);
  MappedArguments.push_back(E2e::hostResolverRules(port, hosts).toStdString());
  for (std::string& argument : MappedArguments) MappedArgv.push_back(argument.data());
  MappedArgv.push_back(nullptr);
  return RunEngineTest(int(MappedArgv.size()) - 1, MappedArgv.data(),
                       [&](int testArgc, char** testArgv) { return tests(port, testArgc, testArgv); });
}
