#!/usr/bin/env bash
# Builds the Debian package with cpack, checks its contents, dependencies and lintian's verdict,
# installs it into an empty root with dpkg, runs pelrinctl from there and removes it again.
#   deb_package.sh BUILD_DIR VERSION WITH_WINDOW(0|1)
set -euo pipefail
build=$1 version=$2 with_window=$3
work=$(mktemp -d /tmp/pelrin-deb-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
}
deb=$(echo "$work"/cpack/pelrin_*.deb)
[[ -f $deb ]] || { echo "FAIL: cpack made no pelrin_*.deb" >&2; exit 1; }

# --- Control data -------------------------------------------------------------------------
[[ $(dpkg-deb -f "$deb" Package) == pelrin ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
needed=(libc6 libstdc++6 libudev1 fonts-dejavu-core)
[[ -n $(dpkg-deb -c "$deb" | grep ' ./usr/bin/pelrin-gallery$') ]] && needed+=(libqt6core6 libqt6gui6 libqt6widgets6)
# Every dependency is a real package that this (Debian 12) system satisfies.
IFS=',' read -ra entries <<<"$depends"
names=" "
for entry in "${entries[@]}"; do
  entry=$(sed -E 's/^ +| +$//g' <<<"$entry")
  name=${entry%% *}
  names+="$name "
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || { fail "dependency $name is not installed here"; continue; }
  if [[ $entry =~ \(([<>=]+)\ ([^\)]+)\) ]]; then
    relation=${BASH_REMATCH[1]} wanted=${BASH_REMATCH[2]}
    case $relation in '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;; *) op=?? ;; esac
    dpkg --compare-versions "$have" "$op" "$wanted" || fail "dependency $entry: this system has $have"
  fi
done
for package in "${needed[@]}"; do
  [[ $names == *" $package "* ]] || fail "Depends lacks $package: $depends"
done
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [[ -x $work/control/$script ]] || fail "no executable $script"
done
# The maintainer scripts against a stand-in udevadm that logs its arguments and fails, as it does
# where no udev runs (a container): the rules are reloaded, the mouse re-triggered, and a missing udev
# does not fail the installation. Inside another root (DPKG_ROOT) this system's udev is left alone.
mkdir -p "$work/fake"
printf '#!/bin/sh\necho "$*" >>"%s"\nexit 1\n' "$work/udevadm.log" >"$work/fake/udevadm"
chmod 755 "$work/fake/udevadm"
maintainer() { env -u DPKG_ROOT PATH="$work/fake:/usr/bin:/bin" "$@" >/dev/null 2>&1; }
expect_calls() {
  local got
  got=$(cat "$work/udevadm.log" 2>/dev/null || true)
  [[ $got == "$2" ]] || fail "$1 called udevadm with: '$got', not '$2'"
  rm -f "$work/udevadm.log"
}
maintainer sh "$work/control/postinst" configure || fail "postinst configure fails without udev"
expect_calls "postinst configure" $'control --reload-rules\ntrigger --subsystem-match=hidraw --action=add'
maintainer sh "$work/control/postrm" remove || fail "postrm remove fails without udev"
expect_calls "postrm remove" "control --reload-rules"
maintainer sh "$work/control/postrm" upgrade || fail "postrm upgrade fails"
expect_calls "postrm upgrade" ""
maintainer env DPKG_ROOT=/elsewhere sh "$work/control/postinst" configure || fail "postinst in another root fails"
expect_calls "postinst in another root" ""

# --- Contents -----------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for path in ./usr/bin/pelrinctl ./usr/lib/udev/rules.d/70-pelrin.rules ./usr/share/man/man1/pelrinctl.1.gz \
  ./usr/share/doc/pelrin/copyright ./usr/share/doc/pelrin/changelog.gz \
  ./usr/share/bash-completion/completions/pelrinctl; do
  grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
if [[ $with_window == 1 ]]; then
  for path in ./usr/bin/pelrin ./usr/share/man/man1/pelrin.1.gz; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
  done
  grep -q '^./usr/share/applications/.*\.desktop$' "$work/contents" || fail "the package has no desktop entry"
  grep -q '^./usr/share/metainfo/.*\.metainfo\.xml$' "$work/contents" || fail "the package has no metainfo"
fi
if grep -E '^\./(etc|usr/local)/' "$work/contents" >&2; then
  fail "files outside /usr"
fi

# --- lintian: no errors (its warnings are printed for the reader) ---------------------------
# lintian exits 1 when it finds errors (its default --fail-on) and 2 when it cannot check at all.
status=0
lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log" >&2
if [[ $status != 0 ]] || grep -q '^E: ' "$work/lintian.log"; then
  fail "lintian exits $status"
fi

# --- Installed into an empty root, run from there, removed again ----------------------------
# The maintainer scripts run outside the root (DPKG_ROOT names it), so they leave this system's udev alone.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i into $root"; }
[[ $("${dpkg_root[@]}" -s pelrin 2>/dev/null | grep '^Status:') == "Status: install ok installed" ]] || \
  fail "pelrin is not installed in the root"
[[ -f $root/usr/lib/udev/rules.d/70-pelrin.rules ]] || fail "no udev rule in the root"
out=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/pelrinctl" --version) || fail "the installed pelrinctl --version fails"
[[ $out == "pelrinctl $version" ]] || fail "the installed pelrinctl --version printed '$out'"
if [[ -x $root/usr/bin/pelrin-gallery ]]; then
  mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
  env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/pelrin-gallery" --screenshot "$work/shot.png" >/dev/null 2>"$work/gallery.log" ||
    fail "the installed pelrin-gallery --screenshot: $(cat "$work/gallery.log")"
  [[ -s $work/shot.png && ! -s $work/gallery.log ]] || fail "the installed gallery: $(cat "$work/gallery.log")"
fi
"${dpkg_root[@]}" -r pelrin >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r in $root"; }
[[ ! -e $root/usr/bin/pelrinctl && ! -e $root/usr/lib/udev/rules.d/70-pelrin.rules ]] || fail "dpkg -r left files"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "$(basename "$deb"): contents, dependencies, lintian, install into an empty root and removal: all checks passed"
