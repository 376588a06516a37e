#!/bin/sh
# Runs a test program on a private X server under the openbox window manager,
# so its windows get real frames and title bars, then stops both.
# usage: under_openbox.sh OPENBOX_RC PROGRAM [ARGUMENTS...]
# The screen is 1280x1024x24 unless VELMORA_SCREEN names another.
set -u
rc=$1
shift

dir=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to a minute for a condition, however slow the machine.
wait_for() {
    i=0
    while ! "$@"; do
        i=$((i + 1))
        if [ "$i" -ge 600 ]; then
            return 1
        fi
        sleep 0.1
    done
}

# The server picks a free display and names it once it takes clients.
Xvfb -displayfd 3 -screen 0 "${VELMORA_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
has_display() { [ -s "$dir/display" ] || { kill -0 "$xvfb" 2>/dev/null || return 0; return 1; }; }
wait_for has_display
if ! [ -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY

# A copy the test may change, to have the running window manager redecorate.
cp "$rc" "$dir/rc.xml"
OPENBOX_RC=$dir/rc.xml
export OPENBOX_RC
XDG_CONFIG_HOME=$dir XDG_CACHE_HOME=$dir openbox --sm-disable --config-file "$OPENBOX_RC" >"$dir/openbox.log" 2>&1 &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_for wm_running; then
    echo "openbox did not start:" >&2
    cat "$dir/openbox.log" >&2
    exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
