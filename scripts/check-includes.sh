#!/bin/bash
# Include-direction check: a source file may include headers of its own folder and of
# folders below it, never of a folder above it or beside it. The folders, from the top:
#   startup -> launch | jre -> coord -> jvm -> config -> diag -> platform -> util | res
# launch and jre are siblings and do not include each other. coord (single instance,
# start-up markers and watcher) sits below them: the dialogs clear the start-up markers
# when the user cancels. platform holds the Win32 wrappers, util the text helpers and the
# exit-code table, res the resource ids (shared with the resource script) and the
# progress bar's scale. Prints every offending include and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src" || exit 1

rank() {
    case "$1" in
        startup) echo 7 ;;
        launch | jre) echo 6 ;;
        coord) echo 5 ;;
        jvm) echo 4 ;;
        config) echo 3 ;;
        diag) echo 2 ;;
        platform) echo 1 ;;
        util | res) echo 0 ;;
        *) echo -1 ;;
    esac
}

status=0
while IFS= read -r file; do
    from="${file%%/*}"
    from_rank="$(rank "$from")"
    if [ "$from_rank" = -1 ]; then
        echo "$file: folder '$from' has no place in the layering"
        status=1
        continue
    fi
    while IFS= read -r line; do
        header="$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"${line#*:}")"
        to="${header%%/*}"
        [ "$to" = "$header" ] && continue  # same-directory include without a folder
        [ "$to" = "$from" ] && continue
        to_rank="$(rank "$to")"
        if [ "$to_rank" -lt 0 ] || [ "$to_rank" -ge "$from_rank" ]; then
            echo "$file:${line%%:*}: includes $header ($to is not below $from)"
            status=1
        fi
    done < <(grep -n '^#include "' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

[ $status = 0 ] && echo "include directions ok"
exit $status
