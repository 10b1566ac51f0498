#!/usr/bin/env bash
# Runs a command on a virtual display of its own: a private Xvfb that picks a free display number
# itself (-displayfd), so any number of these can run at once without racing for a number or
# sharing an auth cookie. The server is stopped when the command ends. TESSEL_SCREEN sets the
# screen's size (WIDTHxHEIGHTxDEPTH, 1600x1000x24 unless set); Wine's windows see the same screen.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-display.sh COMMAND [ARG...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-display.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "${TESSEL_SCREEN:-1600x1000x24}" -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# Xvfb writes its display number once it accepts connections; a server that dies first closes
# the pipe with nothing written.
display=$(timeout 30 head -n 1 "$work/displayfd" || true)
if [ -z "$display" ]; then
  echo "with-display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
"$@"
