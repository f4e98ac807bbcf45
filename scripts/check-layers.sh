#!/usr/bin/env bash
# Lists every include that runs against the layers; prints nothing and ends with 0 when there
# is none. Layers, lowest first: framework and codec; engines (registry, then journal, search,
# inspector, maintenance and startup on top of it; report apart); the document; windows (dialogs, then editors, then the
# panes that hold them); app, with trelk beside it. A folder includes only lower folders.
cd "$(dirname "$0")/../src" || exit 2
rank() {
    case $1 in
        framework|codec) echo 0 ;;
        registry|report) echo 1 ;;
        journal|search|inspector|maintenance|startup) echo 2 ;;
        document) echo 3 ;;
        dialogs) echo 4 ;;
        editors) echo 5 ;;
        panes) echo 6 ;;
        app|trelk) echo 7 ;;
        *) echo 9 ;;
    esac
}
status=0
while IFS=: read -r file _ include; do
    from=${file%%/*}
    to=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$include")
    [ "$from" = "$to" ] && continue
    if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
        echo "$file: $include"
        status=1
    fi
done < <(grep -rn '#include "[a-z_]*/' --include=*.h --include=*.cpp .  | sed 's#^\./##')
exit $status
