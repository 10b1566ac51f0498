#!/usr/bin/env bash
# Runs a Windows test program under Wine, headless, and fails loudly when Wine cannot start: a
# Windows test never silently skips.
#
# Wine keeps one server and one desktop process per prefix, and the desktop keeps the X display
# of whichever program started the server. Tests without a display share one prefix; a test that
# needs a display (TESSEL_WINE_OWN_PREFIX set to a folder) runs in a prefix of its own, so it
# never joins a desktop that another test, an earlier run or another Wine program started
# without a display, or on a display that is gone. Every prefix is a copy of one template made
# by wineboot once, which keeps a fresh prefix to a copy instead of a ten-second boot.
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
base="${TMPDIR:-/tmp}/tessel-wine-$(id -u)"
template="$base-template"

# Makes `$1` a prefix, copied from the template, which is booted first if needed. One caller at
# a time per prefix, and one at a time for the template.
ensure_prefix() {
  local prefix=$1
  [ -f "$prefix/system.reg" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    (
      exec 8>"$template.lock"
      flock 8
      if [ ! -f "$template/system.reg" ]; then
        rm -rf "$template"
        mkdir -p "$template"
        WINEPREFIX="$template" wine wineboot --init >/dev/null 2>&1 &&
          WINEPREFIX="$template" wineserver -w ||
          { echo "wine-run: Wine could not create a prefix in $template" >&2; exit 1; }
      fi
    )
    rm -rf "$prefix.tmp"
    cp -a "$template" "$prefix.tmp"
    mv "$prefix.tmp" "$prefix"
  fi
  flock -u 9
  exec 9>&-
}

if [ -n "${TESSEL_WINE_OWN_PREFIX:-}" ]; then
  export WINEPREFIX="$TESSEL_WINE_OWN_PREFIX"
  ensure_prefix "$WINEPREFIX"
  # A server left from an earlier run of this test still holds the display that run had.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  status=0
  wine "$@" || status=$?
  # Nothing of this run may outlive its display.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  exit $status
fi

export WINEPREFIX="${TESSEL_WINEPREFIX:-$base}"
ensure_prefix "$WINEPREFIX"
exec wine "$@"
