#!/bin/sh
# in-locale.sh LOCALE COMMAND...: runs COMMAND with a wineserver of the build tree's prefix started in LOCALE,
# then starts the run's own wineserver again (in the run's locale). Tests that use it run alone.
: "${QO_BINARY_DIR:?}"
support="$(cd "$(dirname "$0")/../../support" && pwd)"
locale="$1"; shift
export WINEPREFIX="${WINEPREFIX:-$QO_BINARY_DIR/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
# The locale's session starts with Wine's desktop, as the wineserver fixture's does: the sanitizer build's
# test could start neither it nor wineboot under the preload.
LANG="$locale" LC_ALL="$locale" "$support/start-desktop" "$QO_BINARY_DIR/desktop-ready"
LANG="$locale" LC_ALL="$locale" "$@"
status=$?
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
# The first program of the run's locale writes the user's locale back into the prefix. Wine's desktop is
# started again as the wineserver fixture starts it.
"$support/start-desktop" "$QO_BINARY_DIR/desktop-ready"
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
exit $status
