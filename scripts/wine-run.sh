#!/usr/bin/env bash
# Runs a Windows test program under Wine, headless, in a throwaway prefix kept beside the build.
# Fails loudly when Wine cannot start: a Windows test never silently skips.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${TESSEL_WINEPREFIX:-${TMPDIR:-/tmp}/tessel-wine-$(id -u)}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # One test at a time creates the prefix.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init >/dev/null 2>&1 || { echo "wine-run: Wine could not create a prefix in $WINEPREFIX" >&2; exit 1; }
    wineserver -w
  fi
  flock -u 9
fi
exec wine "$@"
