#!/bin/sh
# Runs a Windows program under Wine for ctest. Wine leaves a helper process holding the
# program's output for about a second after the program ends when that output is a pipe;
# collecting it through a file lets each test end when its program does.
out=$(mktemp /tmp/tarvex-run.XXXXXX)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
