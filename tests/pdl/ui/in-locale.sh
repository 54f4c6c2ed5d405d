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
# The first program of the run's locale writes the user's locale back into the prefix.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
exit $status
