/*
 * Answers questions about command-line switches from one constant table: an entry by its id, the
 * help text, and the first argument with Quessel's prefix that no row has. UnknownSwitch cuts an
 * argument down to its name, compares it with the rows and, on a miss, has Nearest find a
 * suggestion, first by prefix and then by Distance. Entry uses the id as an index, which holds
 * because InOrder is checked while compiling.
 */
#include "TSwitchTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace {

// A new switch needs its row at the same place as its enumerator, or the build stops. The rows
// point to string literals, so names and spans handed out stay valid for the whole run.
constexpr TSwitchEntry kEntries[] = {
    {TSwitch::Help, "--help", nullptr, nullptr, "prints this list and ends"},
    {TSwitch::Version, "--version", nullptr, nullptr,
     "prints the versions of Quessel, Qt and the engine and ends"},
    {TSwitch::CheckSettings, "--quessel-check-settings", nullptr, nullptr,
     "checks the other switches as a start would, then ends with 0 or 1"},
    {TSwitch::IdleReset, "--quessel-idle-reset", "SECONDS", "idle-reset",
     "a candidate's session ends after SECONDS (1 to 86400) without input"},
    {TSwitch::Zoom, "--quessel-zoom", "PERCENT", "zoom", "the zoom every page starts at (25 to 500; default 100)"},
    {TSwitch::Screen, "--quessel-screen", "NAME", "screen",
     "fills the screen NAME (primary or an output's name) and covers the others"},
    {TSwitch::CleanStart, "--quessel-clean-start", nullptr, nullptr,
     "starts with nothing of an earlier run in this folder"},
    {TSwitch::KeepOpen, "--quessel-keep-open", nullptr, nullptr,
     "the window has no close button, and the window manager cannot close it"},
    {TSwitch::Lockdown, "--quessel-lockdown", nullptr, "lockdown",
     "closes the ways out of the portal, for exam machines"},
    {TSwitch::AllowedHosts, "--quessel-allowed-hosts", "HOST[,HOST...]", "allowed-hosts",
     "more hosts pages may go to when locked down (*.name: with sub-domains)"},
    {TSwitch::AllowedPermissions, "--quessel-allowed-permissions", "NAME[,NAME...]", "allowed-permissions",
     "permissions pages get when locked down (camera, microphone, ...)"},
    {TSwitch::UploadFolder, "--quessel-upload-folder", "DIR", "upload-folder",
     "the one folder whose files pages may be given when locked down"},
    {TSwitch::DownloadLimit, "--quessel-download-limit", "SIZE", "download-limit",
     "the bytes downloads may take up when locked down (or K, M, G; default 1G)"},
    {TSwitch::OnScreenKeyboard, "--quessel-on-screen-keyboard", nullptr, "on-screen-keyboard",
     "the on-screen keyboard for the pages' fields"},
    {TSwitch::KeyboardLayouts, "--quessel-keyboard-layouts", "LAYOUT[,LAYOUT...]", "keyboard-layouts",
     "the on-screen keyboard's layouts, the first shown first (e.g. en_GB,fr_FR)"},
    {TSwitch::ProofKey, "--quessel-proof-key", "FILE", nullptr,
     "sends the kiosk proof made with the key in FILE (its id in FILE.id)"},
    {TSwitch::ProofHosts, "--quessel-proof-hosts", "HOST[,HOST...]", "proof-hosts",
     "more hosts whose requests carry the kiosk proof (*.name: with sub-domains)"},
    {TSwitch::MetricsFolder, "--quessel-metrics-folder", "DIR", "metrics-folder",
     "keeps the kiosk's state for Prometheus in DIR/quessel.prom"},
    {TSwitch::PortalHttps, "--quessel-portal-https", nullptr, "portal-https",
     "every request to the portal's host goes over https, never plain http"},
    {TSwitch::Supervisor, "--quessel-supervisor", "FILE", nullptr,
     "the supervisor's panel; FILE: the password's hash, as mkpasswd makes it"},
    {TSwitch::SupervisorKeys, "--quessel-supervisor-keys", "KEYS", "supervisor-keys",
     "the keys that open the supervisor's panel (default Ctrl+Alt+Shift+S)"},
};

// In the order of TSwitch, so that an entry is found by its id.
constexpr bool InOrder() {
  for (std::size_t i = 0; i < std::size(kEntries); ++i)
    if (kEntries[i].id != TSwitch(i)) return false;
  // The loop alone would pass a table that lacks its last row: with 20 rows for 21 switches all 20
  // ids match, and this comparison is what fails.
  return std::size(kEntries) == std::size_t(TSwitch::Count);
}
static_assert(InOrder(), "kEntries lists each TSwitch once, in the enum's order");

// Optimal string alignment distance: a swap of two neighbouring letters counts as one typo.
int Distance(const QString& a, const QString& b) {
  const qsizetype n = a.size();
  const qsizetype m = b.size();
  // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
  // column 0 stand for an empty start, reached by j additions or i removals.
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (qsizetype i = 0; i <= n; ++i) d[i][0] = int(i);
  for (qsizetype j = 0; j <= m; ++j) d[0][j] = int(j);
  for (qsizetype i = 1; i <= n; ++i) {
    for (qsizetype j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Turning zomo into zoom: at i = 4 and j = 4 the last two letters are crossed, so the result
      // is d[2][2] + 1 = 1 instead of 2 replacements. The tests on i and j keep the indexes from
      // going below 0.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

// Keeps --help and --version out of the suggestions, as they lack the prefix.
bool IsQuesselSwitch(const TSwitchEntry& entry) {
  return QLatin1String(entry.name).startsWith(QLatin1String(TSwitchTable::kPrefix));
}

}  // namespace

std::span<const TSwitchEntry> TSwitchTable::Entries() { return kEntries; }

// TSwitch::Count is no valid id here: it would index one past the last row.
const TSwitchEntry& TSwitchTable::Entry(TSwitch id) { return kEntries[std::size_t(id)]; }

// Among several names that start with the given text the first row wins: --quessel-proof gives
// --quessel-proof-key, not --quessel-proof-hosts.
QString TSwitchTable::Nearest(const QString& name) {
  // A switch cut short (--quessel-lock) is one of those it starts, not the nearest short name.
  for (const TSwitchEntry& entry : kEntries)
    if (IsQuesselSwitch(entry) && QLatin1String(entry.name).startsWith(name)) return QLatin1String(entry.name);
  QString nearest;
  int best = 0;
  for (const TSwitchEntry& entry : kEntries) {
    if (!IsQuesselSwitch(entry)) continue;
    const int distance = Distance(name, QLatin1String(entry.name));
    // best means nothing until a first row is taken, hence the isEmpty test; the strict comparison
    // leaves a tie with the earlier row.
    if (nearest.isEmpty() || distance < best) {
      nearest = QLatin1String(entry.name);
      best = distance;
    }
  }
  return nearest;
}

QString TSwitchTable::UnknownSwitch(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (!argument.startsWith(QLatin1String(kPrefix))) continue;
    // The name only: a value may be anything, a path or a key among them.
    const QString name = argument.section(u'=', 0, 0);
    // The match is exact and minds case: --quessel-Zoom=150 is cut to --quessel-Zoom, which is
    // unknown, and Nearest offers --quessel-zoom at distance 1.
    const bool known = std::any_of(std::begin(kEntries), std::end(kEntries),
                                   [&name](const TSwitchEntry& entry) { return name == QLatin1String(entry.name); });
    // Both texts go in with one arg call, so a %2 typed in the unknown name is printed as it
    // stands and not replaced by the suggestion.
    if (!known) return QStringLiteral("unknown switch %1 (did you mean %2?)").arg(name, Nearest(name));
  }
  return {};
}

bool TSwitchTable::IsHelpRequest(const QStringList& arguments) {
  // A match does not end the loop, because a --type= further on still turns the answer to false.
  bool asked = false;
  for (const QString& argument : arguments) {
    if (argument == QLatin1String("--")) break;
    if (argument.startsWith(QLatin1String("--type="))) return false;
    if (argument == Name(TSwitch::Help) || argument == QLatin1String(kShortHelp)) asked = true;
  }
  return asked;
}

QString TSwitchTable::Help() {
  QString text = QStringLiteral(
      "Usage: quessel [SWITCH...]\n"
      "Quessel's own switches, each with the kiosk session's setting (session.conf)\n"
      "that passes it, if any. Every other argument goes to Chromium unchanged.\n");
  // The zoom row, which has a value, prints --quessel-zoom=PERCENT and session.conf: zoom; the
  // lockdown row, which has none, prints its bare name and session.conf: lockdown = yes.
  for (const TSwitchEntry& entry : kEntries) {
    text += QStringLiteral("\n  ") + QLatin1String(entry.name);
    if (entry.value) text += u'=' + QLatin1String(entry.value);
    if (entry.id == TSwitch::Help) text += QStringLiteral(", ") + QLatin1String(kShortHelp);
    text += QStringLiteral("\n      ") + QLatin1String(entry.meaning);
    // A switch without a value is passed for the setting's yes.
    if (entry.setting)
      text += QStringLiteral("\n      session.conf: ") + QLatin1String(entry.setting) +
              (entry.value ? QString() : QStringLiteral(" = yes"));
  }
  return text + u'\n';
}
