#!/bin/sh
# in-locale.sh LOCALE COMMAND...: runs COMMAND with a wineserver of the build tree's prefix started in LOCALE,
# then starts the run's own wineserver again (in the run's locale). Tests that use it run alone.
: "${QO_BINARY_DIR:?}"
locale="$1"; shift
export WINEPREFIX="${WINEPREFIX:-$QO_BINARY_DIR/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
LANG="$locale" LC_ALL="$locale" "$@"
status=$?
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
# The first program of the run's locale writes the user's locale back into the prefix. Wine's desktop is
# started again as the wineserver fixture starts it, by a keeper with no test's output.
rm -f "$QO_BINARY_DIR/desktop-ready"
wine "$QO_BINARY_DIR/tests/qodesktopkeeper.exe.so" "Z:$QO_BINARY_DIR/desktop-ready" </dev/null >/dev/null 2>&1 &
waited=0
while [ ! -f "$QO_BINARY_DIR/desktop-ready" ] && [ $waited -lt 120 ]; do
    sleep 0.5; waited=$((waited + 1))
done
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
exit $status
