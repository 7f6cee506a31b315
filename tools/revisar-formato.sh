#!/usr/bin/env bash
# Fails when a C++ file of the tree does not follow .clang-format, and names
# the files; `bash tools/revisar-formato.sh --aplicar` lays them out.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t archivos < <(git ls-files -- 'ZuviIA/*.cpp' 'ZuviIA/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')

if [ "${1:-}" = "--aplicar" ]; then
    clang-format -i "${archivos[@]}"
    exit 0
fi

fuera=()
for archivo in "${archivos[@]}"; do
    if ! clang-format --dry-run --Werror "$archivo" >/dev/null 2>&1; then
        fuera+=("$archivo")
    fi
done
if [ ${#fuera[@]} -eq 0 ]; then
    echo "revisar-formato: los ${#archivos[@]} archivos C++ siguen .clang-format."
    exit 0
fi
printf '  %s\n' "${fuera[@]}"
echo "revisar-formato: ${#fuera[@]} archivos fuera de formato; aplíquelo con: bash tools/revisar-formato.sh --aplicar" >&2
exit 1
