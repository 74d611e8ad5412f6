#!/usr/bin/env bash
# The package's maintainer scripts and the kiosk proof's key, run on a root of their own
# (DPKG_ROOT, as dpkg sets it): the first install makes the key (32 bytes, mode 0640, handed to
# root:quessel) and its id, an admin's key stays, and once made or found the key is left alone:
# removed, it stays removed across upgrades, reconfigures and a removal with a later reinstall.
# An upgrade from a version that kept no marker makes the key only when neither it nor its id is
# there. Purge takes the key, its id and the marker. chown, getent and addgroup are stand-ins
# that record their calls, so it runs unprivileged; the scripts run with the machine read-only
# (bubblewrap), so one that wrote outside DPKG_ROOT fails here rather than changing the machine.
# Usage: postinst_kiosk_key.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/stubs"
for tool in chown getent addgroup; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done

root=$work/root
key=$root/etc/quessel/kiosk.key
marker=$root/var/lib/quessel/kiosk-key-made
admin_key=admin-key-0123456789abcdef
admin_key_sum=$(printf '%s' "$admin_key" | sha256sum)
machine_id=$(uname -n | tr -c 'A-Za-z0-9._\n-' '-')

# What is there now: "key=K id=I marker=yes|no", K and I one of none, admin (the admin's own),
# same (as before the row), new (made by the row); K also link (the admin's dangling link).
state() {
  local k=none i=none m=no
  if [[ -L $key && ! -e $key ]]; then
    k='link'
  elif [[ -f $key ]]; then
    k=new
    [[ $(sha256sum <"$key") == "$key_before" ]] && k=same
    [[ $(sha256sum <"$key") == "$admin_key_sum" ]] && k='admin'
  fi
  if [[ -f $key.id ]]; then
    i=new
    [[ $(sha256sum <"$key.id") == "$id_before" ]] && i=same
    [[ $(<"$key.id") == admin-id ]] && i='admin'
  fi
  [[ -e $marker ]] && m=yes
  echo "key=$k id=$i marker=$m"
}

failures=0
# row name | before: "same" (the previous row's root) or "fresh" and what it holds (key, id,
#            marker, link: a key that is a dangling link) | the script and its arguments
#          | expected state, or "nothing" (no file or folder of the package left in the root)
rows=(
  "first install|fresh|postinst configure|key=new id=new marker=yes"
  "reconfigure keeps the key|same|postinst configure 0.1+2|key=same id=same marker=yes"
  "removed key stays removed on an upgrade|same rm-key|postinst configure 0.1+2|key=none id=same marker=yes"
  "and on a reconfigure|same|postinst configure 0.1+3|key=none id=same marker=yes"
  "key and id removed stay removed|same rm-id|postinst configure 0.1+3|key=none id=none marker=yes"
  "a removal keeps the mark|same|postrm remove|key=none id=none marker=yes"
  "so does the reinstall after it|same|postinst configure 0.1+3|key=none id=none marker=yes"
  "purge leaves nothing|same|postrm purge|nothing"
  "installed again after purge: a new key|same|postinst configure|key=new id=new marker=yes"
  "purge after a made key leaves nothing|same|postrm purge|nothing"
  "an admin's key and id stay|fresh key id|postinst configure|key=admin id=admin marker=yes"
  "an admin's key gets an id|fresh key|postinst configure|key=admin id=new marker=yes"
  "an admin's key that is a link stays|fresh link id|postinst configure|key=link id=admin marker=yes"
  "unmarked upgrade, key there: found|fresh key id|postinst configure 0.1+1|key=admin id=admin marker=yes"
  "unmarked upgrade, key removed: stays removed|fresh id|postinst configure 0.1+1|key=none id=admin marker=yes"
  "unmarked upgrade, never a key: made|fresh|postinst configure 0.1+1|key=new id=new marker=yes"
  "marked, key removed by hand before|fresh marker|postinst configure|key=none id=none marker=yes"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name before command expected <<<"$row"
  read -ra setup <<<"$before"
  if [[ ${setup[0]} == fresh ]]; then
    rm -rf "$root"
    mkdir -p "$root/etc/quessel" "$root/var/lib/quessel"
  fi
  for item in "${setup[@]:1}"; do
    case $item in
      key) printf '%s' "$admin_key" >"$key" ;;
      id) printf '%s\n' admin-id >"$key.id" ;;
      marker) : >"$marker" ;;
      link) ln -s /nonexistent/kiosk.key "$key" ;;
      rm-key) rm -f "$key" ;;
      rm-id) rm -f "$key.id" ;;
    esac
  done
  key_before=none id_before=none
  [[ -f $key ]] && key_before=$(sha256sum <"$key")
  [[ -f $key.id ]] && id_before=$(sha256sum <"$key.id")
  rm -f "$work/calls"
  read -ra call <<<"$command"
  output=$(bwrap --ro-bind / / --bind "$work" "$work" --dev /dev --proc /proc --setenv DPKG_ROOT "$root" \
    --setenv PATH "$work/stubs:$PATH" sh "$source_dir/debian/quessel.${call[0]}" "${call[@]:1}" 2>&1)
  status=$?
  problems=()
  ((status == 0)) || problems+=("exit code $status: $output")
  if [[ $expected == nothing ]]; then
    left=$(cd "$root" && find etc/quessel var/lib/quessel 2>/dev/null)
    [[ -z $left ]] || problems+=("left behind: $left")
  else
    [[ $(state) == "$expected" ]] || problems+=("found $(state)")
    # A key made here: 32 bytes, mode 0640, handed to root:quessel before it took its name; no
    # other row hands anything over.
    if [[ $(state) == *key=new* ]]; then
      [[ $(stat -c '%a %s' "$key") == "640 32" ]] || problems+=("the key is $(stat -c 'mode %a, %s bytes' "$key")")
      grep -qx "chown root:quessel $key.new" "$work/calls" 2>/dev/null || problems+=("not handed to root:quessel")
    elif grep -q "^chown .*kiosk.key" "$work/calls" 2>/dev/null; then
      problems+=("a key was made: $(grep "^chown .*kiosk.key" "$work/calls")")
    fi
    if [[ $(state) == *id=new* ]]; then
      [[ $(<"$key.id") == "$machine_id" ]] || problems+=("the id is '$(<"$key.id")'")
    fi
  fi
  [[ -z $(find "$root" -name '*.new' 2>/dev/null) ]] || problems+=("a .new file is left")
  if ((${#problems[@]})); then
    printf 'FAIL %s: %s\n' "$name" "$(IFS=';'; echo "${problems[*]}")"
    failures=$((failures + 1))
  else
    printf 'PASS %s\n' "$name"
  fi
done
exit $((failures > 0))
