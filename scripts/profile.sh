#!/usr/bin/env bash
# Where the CPU time of a start goes: Quessel and the bare view (the same engine with nothing of
# Quessel's, bench/BareView.cpp) are each started ROUNDS times against the demo portal's login
# page and sampled by perf, every process of them, from launch until SECONDS later (the page has
# loaded by then and the rest is idle). Prints, per browser, the CPU milliseconds of a start by
# where they were spent (Quessel's own code, Qt WebEngine with its Chromium, the rest of Qt,
# system libraries, the kernel), by thread, and the busiest functions. Runs in either release
# (scripts/in-release.sh 13 scripts/profile.sh); the raw profiles stay in the output folder.
#   scripts/profile.sh [ROUNDS [SECONDS]]     (defaults: 5 rounds of 5 s)
# QUESSEL_PROFILE_DIR: where the profiles go (default build*/profile).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

rounds=${1:-5}
seconds=${2:-5}
[[ $rounds =~ ^[1-9][0-9]*$ && $seconds =~ ^[1-9][0-9]*$ ]] || quessel_die "usage: scripts/profile.sh [ROUNDS [SECONDS]]"

quessel_install_packages
quessel_install_packages "$QUESSEL_ROOT/scripts/packages-profile.txt"
quessel_build quessel quessel_engine quessel_bench_bareview quessel-demo-portal

# Debian 13's /usr/bin/perf picks the binary made for the running kernel's version; in a root of
# another release than the machine's there is none, so the newest one there is used.
perf=perf
if ! perf --version >/dev/null 2>&1; then
  perf=$(ls /usr/bin/perf_* 2>/dev/null | sort -V | tail -n 1)
  [[ -n $perf ]] || quessel_die "no usable perf binary (linux-perf)"
fi

out=${QUESSEL_PROFILE_DIR:-$QUESSEL_BUILD/profile}
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/quessel-profile.XXXXXX")
portal_pid=
cleanup() {
  [[ -n $portal_pid ]] && kill "$portal_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$QUESSEL_BUILD/bin/quessel-demo-portal" --port-file "$work/port" >"$work/portal.log" 2>&1 &
portal_pid=$!
for _ in $(seq 100); do
  [[ -s $work/port ]] && break
  sleep 0.1
done
[[ -s $work/port ]] || quessel_die "the demo portal did not start: $(cat "$work/portal.log")"
port=$(<"$work/port")
host=$(quessel_setting QUESSEL_PORTAL_HOST)
login="http://$host/tulma/barex/Login.aspx"
switches=("--host-resolver-rules=MAP $host 127.0.0.1:$port")
((EUID == 0)) && switches+=(--no-sandbox)

frequency=1999
profile_one() {  # name round
  local name=$1 round=$2 dir="$work/$1-$2" program=()
  case $name in
    quessel) program=("$QUESSEL_BUILD/bin/quessel") ;;
    bare) program=("$QUESSEL_BUILD/bin/quessel_bench_bareview" "$login") ;;
  esac
  mkdir -p "$dir"
  (cd "$dir" && exec timeout -s TERM "$seconds" "$perf" record -q -e cpu-clock -F "$frequency" -g \
    -o "$out/$name-$round.data" -- "${program[@]}" "${switches[@]}" >"$dir/log" 2>&1) || true
}

quessel_say "Profiling $rounds starts of each browser, $seconds s each (load now: $(cut -d' ' -f1-3 /proc/loadavg))"
for round in $(seq "$rounds"); do
  for name in quessel bare; do profile_one "$name" "$round"; done
done

# CPU ms per start, by the key perf sorts on; each sample is 1/frequency s.
by() {  # name sort-key rows
  local name=$1 key=$2 rows=$3 files=()
  for round in $(seq "$rounds"); do files+=("$out/$name-$round.data"); done
  for file in "${files[@]}"; do
    "$perf" report -i "$file" --no-children -g none --sort "$key" --stdio -F sample,"$key" 2>/dev/null |
      grep -v '^#' | grep -v '^$'
  done | awk -v rounds="$rounds" -v f="$frequency" '
    { n = $1; $1 = ""; sub(/^ +/, ""); total[$0] += n }
    END { for (k in total) printf "%8.0f ms  %s\n", total[k] * 1000 / f / rounds, k }' |
    sort -rn | awk -v rows="$rows" 'NR <= rows'
}
group() {  # name: the DSO split into the parts that matter
  by "$1" dso 1000 | awk '
    { ms = $1; $1 = $2 = ""; d = $0 }
    d ~ /quessel/ { part = "Quessel (program, engine library)" }
    d ~ /libQt6WebEngineCore/ { part = "Qt WebEngine with Chromium" }
    d ~ /libQt6/ && d !~ /WebEngineCore/ { part = "Qt" }
    d ~ /kernel/ { part = "kernel" }
    d ~ /JIT/ { part = "V8'"'"'s generated code" }
    d ~ /ld-linux/ { part = "dynamic loader" }
    d !~ /quessel|libQt6|kernel|JIT|ld-linux/ { part = "other libraries (C library, Mesa, …)" }
    { sum[part] += ms; all += ms }
    END { for (p in sum) printf "%8.0f ms  %s\n", sum[p], p; printf "%8.0f ms  all\n", all }' | sort -rn
}

engine=$(dpkg-query -W -f='${Version}' libqt6webenginecore6 2>/dev/null || echo '?')
for name in quessel bare; do
  echo "== $name, Qt WebEngine $engine: CPU time of one start (mean of $rounds), by where it was spent"
  group "$name"
  echo "-- by binary or library"
  by "$name" dso 8
  echo "-- by thread"
  by "$name" comm 8
  echo "-- busiest functions"
  by "$name" dso,symbol 12
done
