#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, checks the tree and the desktop files, and runs the
# installed programs from there with the source and build trees hidden.
#   install_tree.sh BUILD_DIR SOURCE_DIR VERSION APP_ID WITH_WINDOW(0|1)
set -euo pipefail
build=$1 source=$2 version=$3 app_id=$4 with_window=$5
work=$(mktemp -d /tmp/pelrin-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A local install, as a user does it: prefix /usr/local, the udev rule into /etc.
root=$work/root
prefix=/usr/local
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "cmake --install"
  exit 1
}
p=$root$prefix

# --- The tree ------------------------------------------------------------------------------
expected=(
  "$p/bin/pelrinctl"
  "$p/bin/pelrin-gallery"
  "$p/share/pelrin/fonts.conf"
  "$p/share/pelrin/skins/exit_nr.png"
  "$p/share/pelrin/skins/Frame_common.bmp"
  "$p/share/man/man1/pelrinctl.1.gz"
  "$p/share/man/man1/pelrin-gallery.1.gz"
  "$p/share/bash-completion/completions/pelrinctl"
  "$p/share/doc/pelrin/copyright"
  "$p/share/doc/pelrin/changelog.gz"
  "$p/share/icons/hicolor/scalable/apps/pelrin.svg"
  "$root/etc/udev/rules.d/70-pelrin.rules"
)
window_files=(
  "$p/bin/pelrin"
  "$p/share/man/man1/pelrin.1.gz"
  "$p/share/applications/$app_id.desktop"
  "$p/share/metainfo/$app_id.metainfo.xml"
)
for size in 16 24 32 48 64 128 256; do
  icon=$p/share/icons/hicolor/${size}x${size}/apps/pelrin.png
  expected+=("$icon")
  if [[ -f $icon ]] && ! file "$icon" | grep -q "PNG image data, $size x $size,"; then
    fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
  fi
done
if [[ $with_window == 1 ]]; then
  expected+=("${window_files[@]}")
fi
for path in "${expected[@]}"; do
  [[ -f $path ]] || fail "missing ${path#"$root"}"
done
for path in "$p/bin/pelrinctl" "$p/bin/pelrin-gallery"; do
  [[ -x $path ]] || fail "${path#"$root"} is not executable"
done
if [[ $with_window == 0 ]]; then
  # Without the window program, nothing may point at it.
  for path in "${window_files[@]}"; do
    [[ ! -e $path ]] || fail "${path#"$root"} installed without the window program"
  done
fi
# Nothing lands outside the prefix and the udev folder, and nothing but programs lands in bin/.
while IFS= read -r path; do
  case ${path#"$root"} in
    "$prefix"/bin/pelrin | "$prefix"/bin/pelrinctl | "$prefix"/bin/pelrin-gallery) ;;
    "$prefix"/bin/*) fail "unexpected program ${path#"$root"}" ;;
    "$prefix"/share/pelrin/* | "$prefix"/share/man/man1/*.1.gz | "$prefix"/share/icons/hicolor/*/apps/pelrin.*) ;;
    "$prefix"/share/applications/* | "$prefix"/share/metainfo/* | "$prefix"/share/doc/pelrin/*) ;;
    "$prefix"/share/bash-completion/completions/pelrinctl | /etc/udev/rules.d/70-pelrin.rules) ;;
    *) fail "unexpected file ${path#"$root"}" ;;
  esac
done < <(find "$root" -type f -o -type l)
cmp -s "$root/etc/udev/rules.d/70-pelrin.rules" "$source/packaging/70-pelrin.rules" || fail "the udev rule differs"

# `man pelrinctl` finds the installed page and renders every command.
page=$(MANPATH=$p/share/man MANWIDTH=100 man pelrinctl 2>"$work/man.log" | col -b) || fail "man pelrinctl: $(cat "$work/man.log")"
for heading in profiles "profile export SLOT FILE" "profile import SLOT FILE" "profile select SLOT" apply list \
  status reset watch "EXIT STATUS" FILES; do
  grep -q "^ *$heading" <<<"$page" || fail "man pelrinctl does not show '$heading'"
done
file "$p/share/icons/hicolor/scalable/apps/pelrin.svg" | grep -q "SVG Scalable Vector Graphics image" ||
  fail "the scalable icon is not SVG"

# --- Desktop entry and AppStream data (the build's copies when the window is not installed) --
desktop=$build/share/applications/$app_id.desktop
metainfo=$build/share/metainfo/$app_id.metainfo.xml
if [[ $with_window == 1 ]]; then
  desktop=$p/share/applications/$app_id.desktop
  metainfo=$p/share/metainfo/$app_id.metainfo.xml
fi
desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate $desktop"
out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $out ]] || fail "desktop-file-validate reports: $out"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log" >&2
  fail "appstreamcli validate --no-net $metainfo"
}
grep -qx "Exec=pelrin" "$desktop" || fail "the desktop entry does not start pelrin"
grep -qx "Icon=pelrin" "$desktop" || fail "the desktop entry names another icon"
grep -qx "Categories=Settings;HardwareSettings;" "$desktop" || fail "the desktop entry's categories"
for modalias in "usb:v248Ap5B2E\*" "usb:v248Ap5B2F\*"; do
  grep -q "<modalias>$modalias</modalias>" "$metainfo" || fail "no modalias $modalias in the metainfo"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the metainfo's launchable"

# --- The installed programs, with the source and build trees out of reach ------------------
# A private mount namespace lays an empty folder over the source tree (which holds the build tree)
# and over the build tree, so only the installed files can be found.
hide=()
if unshare --mount true 2>/dev/null; then
  hide=(unshare --mount)
elif unshare --mount --map-root-user true 2>/dev/null; then
  hide=(unshare --mount --map-root-user)
else
  echo "NOTE: no mount namespace here; the installed programs run with the trees still in place" >&2
fi
mkdir -p "$work/home" "$work/xdg" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/run.sh" <<'SCRIPT'
set -u
if [[ $HIDE == 1 ]]; then
  mount --make-rprivate / 2>/dev/null
  # The build tree first: it may lie inside the source tree.
  mount -t tmpfs tmpfs "$BUILD" && mount -t tmpfs tmpfs "$SOURCE" || { echo "cannot hide the trees" >&2; exit 90; }
  [[ ! -e $BUILD/bin && -z $(ls -A "$SOURCE") ]] || { echo "the trees are still visible" >&2; exit 90; }
fi
cd "$WORK"
env -i HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/xdg" XDG_RUNTIME_DIR="$WORK/runtime" PATH=/usr/bin:/bin \
  QT_QPA_PLATFORM=offscreen "$@"
SCRIPT
run() {
  local hidden=0
  [[ ${#hide[@]} -gt 0 ]] && hidden=1
  HIDE=$hidden SOURCE=$source BUILD=$build WORK=$work "${hide[@]}" bash "$work/run.sh" "$@"
}

out=$(run "$p/bin/pelrinctl" --version) || fail "pelrinctl --version exits $?"
[[ $out == "pelrinctl $version" ]] || fail "pelrinctl --version printed '$out'"
out=$(run "$p/bin/pelrinctl" --simulate wired status 2>&1) || fail "pelrinctl --simulate wired status exits $?: $out"
grep -q "^connection  wired mouse" <<<"$out" && grep -q "^battery " <<<"$out" || fail "status printed: $out"
[[ -f $work/xdg/KorvexData20240419A/config/config.ini ]] || fail "pelrinctl wrote no settings under XDG_CONFIG_HOME"

err=$(run "$p/bin/pelrin-gallery" --screenshot "$work/shot.png" 2>&1 >/dev/null) || fail "pelrin-gallery --screenshot exits $?: $err"
[[ -z $err ]] || fail "pelrin-gallery complained: $err"
file "$work/shot.png" | grep -q "PNG image data, 660 x 440," || fail "screenshot: $(file -b "$work/shot.png" 2>&1)"

if [[ $with_window == 1 ]]; then
  out=$(run "$p/bin/pelrin" --version) || fail "pelrin --version exits $?"
  grep -q "$version" <<<"$out" || fail "pelrin --version printed '$out'"
fi

# Without its skins a program ends with one line, not a crash.
mv "$p/share/pelrin/skins" "$work/skins.away"
status=0
err=$(run "$p/bin/pelrin-gallery" --screenshot "$work/none.png" 2>&1 >/dev/null) || status=$?
[[ $status == 1 ]] || fail "pelrin-gallery without skins exits $status, not 1"
[[ $(wc -l <<<"$err") == 1 && $err == "pelrin-gallery: no skins folder in "* ]] || fail "without skins it printed: $err"
[[ ! -e $work/none.png ]] || fail "pelrin-gallery wrote a screenshot without skins"
mv "$work/skins.away" "$p/share/pelrin/skins"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree, desktop files and installed programs (trees hidden: ${#hide[@]}): all checks passed"
