#include "TQuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QSocketNotifier>

#include "TEventLog.h"

namespace {

// The pipe's ends; the handler needs them as plain globals.
int GPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

void WriteSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up: dropping this one loses nothing.
  (void)!::write(GPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(std::function<void()> onQuit, QObject* parent)
    : QObject(parent), FOnQuit(std::move(onQuit)) {
  if (GPipe[0] >= 0) return;  // one instance at a time
  if (::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    TEventLog::Event("quit-signals-unwatched",
                     QStringLiteral("SIGTERM and SIGINT end the program abruptly: no pipe (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
    GPipe[0] = GPipe[1] = -1;
    return;
  }
  FNotifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TQuitSignals::OnSignal);

  struct sigaction action {};
  action.sa_handler = WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  FInstalled = true;
}

TQuitSignals::~TQuitSignals() {
  if (!FInstalled) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  delete FNotifier;
  ::close(GPipe[0]);
  ::close(GPipe[1]);
  GPipe[0] = GPipe[1] = -1;
}

void TQuitSignals::OnSignal() {
  unsigned char bytes[16];
  int signal = 0;
  for (ssize_t n; (n = ::read(GPipe[0], bytes, sizeof bytes)) > 0;) signal = bytes[n - 1];
  if (!signal) return;
  const QString name = signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
  TEventLog::Event("quit-signal", QStringLiteral("%1 received; closing").arg(name), {{"SIGNAL", name}});
  if (FOnQuit) FOnQuit();
}
