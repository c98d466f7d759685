#!/usr/bin/env bash
# Checks the game's layers by its includes: each folder of game/ includes only the folders below
# it, the simulation (common, vehicle, ai, race) nothing of the window, input, screens or sound
# output, and no game file the libraries the engine wraps. Prints every offending include and
# fails when there is one. Usage: scripts/check-layers.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# The folders each game folder may include besides itself (the README's layout shows the edges;
# these are their closures).
declare -A allowed=(
    [common]=""
    [vehicle]="common"
    [ai]="vehicle common"
    [services]=""
    [race]="ai vehicle common services"
    [race_ui]="race ai vehicle common services"
    [audio]="race ai vehicle common services"
    [frontend]="race ai vehicle common services"
    [effects]="race ai vehicle common services"
    [scenes]="race_ui audio frontend effects race ai vehicle common services"
    [looks]="scenes race_ui audio frontend effects race ai vehicle common services"
)
simulation="common vehicle ai race"

# What the simulation never includes: the engine's presentation modules, SDL, OpenGL, OpenAL.
presentation='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](engine/(render|ui|input)/|SDL|GL/|GLES[0-9]*/|epoxy/|glad/|AL/|al\.h|alc\.h|OpenAL)'
# What no game file includes: the libraries behind the engine's physics, store and navigation.
wrapped='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(bt[A-Z][^>"]*|Bullet[^>"]*|LinearMath/[^>"]*|sqlite3[^>"]*|[Rr]ecast[^>"]*|[Dd]etour[^>"]*)[>"]'

failed=0
report() {
    echo "$1" >&2
    failed=1
}

sources() { find "$1" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) 2>/dev/null | sort; }

[ -d game ] || { echo "check-layers: no game/ under $root" >&2; exit 2; }

for dir in game/*/; do
    folder="$(basename "$dir")"
    if [ -z "${allowed[$folder]+set}" ]; then
        report "game/$folder: a folder with no place in the layers; add it to scripts/check-layers.sh, game/CMakeLists.txt and the README"
        continue
    fi
    while IFS= read -r file; do
        while IFS=: read -r line text; do
            target="$(sed -E 's/.*"game\/([^/"]+)\/.*/\1/' <<<"$text")"
            [ "$target" = "$folder" ] && continue
            case " ${allowed[$folder]} " in
            *" $target "*) ;;
            *) report "$file:$line: game/$folder may not include game/$target: $text" ;;
            esac
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"game/' "$file" || true)
        while IFS=: read -r line text; do
            report "$file:$line: no game file includes the libraries the engine wraps: $text"
        done < <(grep -nE "$wrapped" "$file" || true)
        case " $simulation " in
        *" $folder "*)
            while IFS=: read -r line text; do
                report "$file:$line: the simulation (game/$folder) includes no window, input, screen or sound output: $text"
            done < <(grep -nE "$presentation" "$file" || true)
            ;;
        esac
    done < <(sources "$dir")
done

if [ "$failed" -ne 0 ]; then
    echo "check-layers: the layers are broken (see above)" >&2
    exit 1
fi
echo "check-layers: game/ keeps its layers"
