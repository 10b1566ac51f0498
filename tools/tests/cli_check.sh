# Sourced by the command-line tests: `check` runs "$tool" with the arguments after "--" and counts a
# failure unless it exits with exactly the expected code and prints the expected text (so a crash
# after the right message still fails). The output is left in $out.
failures=0
check() {  # check NAME EXPECTED-EXIT EXPECTED-TEXT -- ARGS...
  local name=$1 want=$2 text=$3
  shift 4
  out=$("$tool" "$@" 2>&1)
  rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc, output: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
