#!/bin/sh
# Runs a Windows program under Wine for ctest. Wine leaves a helper process holding the
# program's output for about a second after the program ends when that output is a pipe;
# collecting it through a file lets each test end when its program does.
# Now and then Wine fails to start a process at all (no output, a failing code); such a start
# is tried once more. A program that ran always prints something, so its result stands.
out=$(mktemp /tmp/tarvex-run.XXXXXX)
for attempt in 1 2; do
    wine "$@" >"$out" 2>&1 </dev/null
    rc=$?
    [ $rc -ne 0 ] && [ ! -s "$out" ] && [ $attempt -eq 1 ] && { echo "wine-run: no output, code $rc; starting again" >&2; continue; }
    break
done
cat "$out"
rm -f "$out"
exit $rc
