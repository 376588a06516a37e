#!/usr/bin/env bash
# The Debian package as an office machine gets it: built from this build
# folder, checked by Debian's tools, unpacked into a throwaway root and run as
# a clerk whose home holds nothing, from the command line and in its windows.
# usage: test_package.sh BUILD_DIR FIXTURES_DIR TEST_FONT
set -euo pipefail
build=$1 fixtures=$2 font=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- the package and Debian's checks -----------------------------------------
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/velmora_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
# Warnings are listed; an error fails.
if ! said=$(lintian --fail-on error "$deb" 2>&1); then echo "$said"; fail "lintian"; fi
echo "$said" | grep -v "running with root privileges" || true
# (grep -q reads from a variable: with pipefail a writer cut short by it would fail the test)
grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "dependencies not found by dpkg-shlibdeps"

root="$work/root"
dpkg-deb -x "$deb" "$root"
app="$root/usr/share/applications/org.velmora.Velmora.desktop"
desktop-file-validate "$app" || fail "desktop-file-validate"
grep -qx 'Name=Velmora' "$app" && grep -q '^Name\[ar\]=' "$app" && grep -q '^Comment\[ar\]=' "$app" \
  && grep -qx 'Categories=Office;Database;' "$app" && grep -qx 'Terminal=false' "$app" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.velmora.Velmora.metainfo.xml" || fail "appstreamcli"
for f in usr/bin/velmora usr/share/man/man1/velmora.1.gz usr/share/doc/velmora/copyright \
         usr/share/icons/hicolor/scalable/apps/org.velmora.Velmora.svg \
         usr/share/icons/hicolor/48x48/apps/org.velmora.Velmora.png \
         usr/share/velmora/Seryy1.rpt usr/share/velmora/EhsaaN.rpt usr/share/velmora/sery1.pdf \
         usr/share/velmora/menu.jpg usr/share/velmora/Dravik1.jpg usr/share/velmora/schema.sql usr/share/velmora/seed.sql; do
  [ -s "$root/$f" ] || fail "missing $f"
done
grep -q 'import' <<<"$(zcat "$root/usr/share/man/man1/velmora.1.gz")" || fail "manual page without the options"
[ ! -e "$root/usr/share/velmora/DataSchoolIn.mdb" ] || fail "a database shipped in the package"

# --- the command line, as a clerk with an empty home -------------------------
# Unprivileged when the test runs as root: the installed files cannot be written.
as_clerk() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi; }
home="$work/home" out="$work/out"
mkdir -p "$home" "$out"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$home" "$out"
clerk() { (cd "$out" && as_clerk env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 "$root/usr/bin/velmora" "$@"); }
digest() { (cd "$root" && find . -type f -exec sha256sum {} + | sort); }
before=$(digest)

grep -q "$version" <<<"$(clerk --version)" || fail "--version"
[ ! -e "$home/.local/share/Velmora" ] || fail "--version made the data folder"

clerk --report EhsaaN.rpt --pdf "$out/statistics.pdf" || fail "report to PDF"
[ "$(head -c 5 "$out/statistics.pdf")" = '%PDF-' ] || fail "no PDF written"
db="$home/.local/share/Velmora/DataSchoolIn.mdb"
[ -f "$db" ] || fail "no database in the clerk's data folder"
[ "$(stat -c %a "$db")" = 600 ] || fail "database mode $(stat -c %a "$db")"

cp "$fixtures/access-small.mdb" "$out/old.mdb"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$out/old.mdb"
clerk --import "$out/old.mdb" >"$work/import.txt" || { cat "$work/import.txt"; fail "import"; }
grep -q 'Data2009' "$work/import.txt" || fail "import report"
grep -q '^DataSchoolIn-.*\.mdb$' <<<"$(ls "$home/.local/share/Velmora")" || fail "no copy of the replaced database kept"

# A definition the office changed in its folder wins over the shipped one.
! grep -q 'OFFICE-COPY' <<<"$(pdftotext "$out/statistics.pdf" -)" || fail "marker already in the shipped report"
sed 's|<b>إحصاء المرشحين لأعمال الامتحانات</b>|<b>OFFICE-COPY</b>|' "$root/usr/share/velmora/EhsaaN.rpt" \
  >"$home/.local/share/Velmora/EhsaaN.rpt"
grep -q 'OFFICE-COPY' "$home/.local/share/Velmora/EhsaaN.rpt" || fail "the office's copy was not changed"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$home/.local/share/Velmora/EhsaaN.rpt"
clerk --report EhsaaN.rpt --pdf "$out/statistics2.pdf" || fail "report with the office's definition"
grep -q 'OFFICE-COPY' <<<"$(pdftotext "$out/statistics2.pdf" -)" || fail "the office's definition was not used"

[ "$before" = "$(digest)" ] || fail "the installed files changed"

# --- the windows: the first start goes through the font window, which makes
# and opens the clerk's font folder; the face is copied in as from the
# office's disc, the program starts itself again and the main menu stays.
# Nothing outside is run: xdg-open and the restart commands are stand-ins
# that only note their call.
home2="$work/home2" bin="$work/bin"
mkdir -p "$home2" "$bin"
for c in xdg-open systemctl reboot shutdown; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$c" "$work" >"$bin/$c"
  chmod +x "$bin/$c"
done
touch "$work/calls"
cat >"$work/windows.sh" <<SCRIPT
#!/usr/bin/env bash
export PATH="$bin:/usr/bin:/bin" HOME="$home2" LC_ALL=C.UTF-8
unset XDG_DATA_HOME XDG_CONFIG_HOME QT_QPA_PLATFORM  # the tests run offscreen; this one on X
cd "$home2" && "$root/usr/bin/velmora" &
for i in \$(seq 1 120); do
  sleep 0.5
  grep -q '^xdg-open $home2/.local/share/fonts\$' "$work/calls" && [ -d "$home2/.local/share/fonts" ] && break
done
cp "$font" "$home2/.local/share/fonts/"
# The program again with the menu (a loaded machine may take longer).
for i in \$(seq 1 240); do
  sleep 0.5
  if pgrep -f -- "$root/usr/bin/velmora --after-font-install" >/dev/null \
     && xdotool search --onlyvisible --name '^Velmora\$' >/dev/null 2>&1; then
    sleep 1.5  # the menu's check at 700 ms keeps it
    if xdotool search --onlyvisible --name '^Velmora\$' >/dev/null 2>&1; then
      echo menu > "$work/menu"
    fi
    break
  fi
done
{ echo "processes:"; pgrep -af -- "$root/usr/bin/velmora"; echo "windows:"; xdotool search --name . getwindowname %@ 2>&1; } > "$work/state" 2>&1 || true
pkill -f -- "$root/usr/bin/velmora" || true
SCRIPT
chmod +x "$work/windows.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/windows.sh" >/dev/null 2>&1 || true
[ -f "$work/menu" ] || { cat "$work/calls" "$work/state"; fail "the main menu did not come back after the font window"; }
[ "$(grep -c '^xdg-open ' "$work/calls")" = 1 ] || fail "the clerk's font folder was not opened once"
! grep -qE '^(systemctl|reboot|shutdown)' "$work/calls" || fail "a restart command was run"
[ -f "$home2/.local/share/Velmora/DataSchoolIn.mdb" ] || fail "no database for the windows"
echo "package: all checks passed"
