#!/usr/bin/env bash
# scripts/setup.sh's quessel_build: the first build configures, the same QUESSEL_CMAKE_ARGS again
# configure nothing, changed ones configure the folder afresh (so a dropped setting goes back to
# its default), and a folder configured before the arguments were remembered is configured again.
# cmake is a stand-in that records its calls and writes build.ninja as a configure would.
# Usage: build_settings.sh SOURCE_DIR
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/stubs"
cat >"$work/stubs/cmake" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$work/calls"
[[ \$1 == --build ]] && exit 0
while ((\$#)); do [[ \$1 == -B ]] && { mkdir -p "\$2"; touch "\$2/build.ninja"; }; shift; done
STUB
chmod +x "$work/stubs/cmake"

failures=0
configures() { grep -v '^--build' "$work/calls" 2>/dev/null; }
# row name | QUESSEL_CMAKE_ARGS (unset when "-") | setup before ("drop-record": forget the args)
#          | expected configure call: "none", "plain" or "fresh" | words the call must hold
rows=(
  "first build|-DQUESSEL_DEVTOOLS_PORT=0||plain|-DQUESSEL_DEVTOOLS_PORT=0"
  "same arguments|-DQUESSEL_DEVTOOLS_PORT=0||none|"
  "changed arguments|-DQUESSEL_PORTAL_HOST=a.example -DQUESSEL_DEVTOOLS_PORT=0||fresh|-DQUESSEL_PORTAL_HOST=a.example -DQUESSEL_DEVTOOLS_PORT=0"
  "arguments dropped|-||fresh|"
  "dropped again|-||none|"
  "folder from before|-|drop-record|plain|"
  "then the same|-||none|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name args setup expected words <<<"$row"
  rm -f "$work/calls"
  [[ $setup == drop-record ]] && rm -f "$work/build/quessel-cmake-args"
  env_args=(-u QUESSEL_CMAKE_ARGS)
  [[ $args != - ]] && env_args+=("QUESSEL_CMAKE_ARGS=$args")
  output=$(env "${env_args[@]}" PATH="$work/stubs:$PATH" QUESSEL_BUILD_DIR="$work/build" \
    bash -c 'source "$1/scripts/setup.sh" && quessel_build quessel' _ "$root" 2>&1)
  status=$?
  call=$(configures)
  problems=()
  ((status == 0)) || problems+=("exit code $status")
  grep -q -- '^--build .* --target quessel' "$work/calls" || problems+=("no build of the target")
  case $expected in
    none) [[ -z $call ]] || problems+=("configured: $call") ;;
    plain) [[ -n $call && $call != *--fresh* ]] || problems+=("expected a plain configure, got: ${call:-none}") ;;
    fresh) [[ $call == --fresh* ]] || problems+=("expected a fresh configure, got: ${call:-none}")
      [[ $output == *"QUESSEL_CMAKE_ARGS changed"* ]] || problems+=("no word of the change") ;;
  esac
  [[ $expected == none || $call == *" -G Ninja"*"$words" ]] || problems+=("call lacks: $words")
  if ((${#problems[@]})); then
    printf 'FAIL %s: %s\n  output: %s\n' "$name" "$(IFS=';'; echo "${problems[*]}")" "$output"
    failures=$((failures + 1))
  else
    printf 'PASS %s\n' "$name"
  fi
done
exit $((failures > 0))
