# Sourced by the command-line tests: `check` runs "$tool" with the arguments after "--" and counts a
# failure unless it exits as expected (0, or anything else) and prints the expected text.
failures=0
check() {  # check NAME EXPECTED-EXIT EXPECTED-TEXT -- ARGS...
  local name=$1 want=$2 text=$3
  shift 4
  out=$("$tool" "$@" 2>&1)
  rc=$?
  if { [ "$want" = 0 ] && [ $rc -ne 0 ]; } || { [ "$want" != 0 ] && [ $rc -eq 0 ]; } || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc, output: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
