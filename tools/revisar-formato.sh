#!/usr/bin/env bash
# Fails when a C++ line changed since the commit named in .ci/base-formato
# does not follow .clang-format, and prints the layout it should have.
# Only changed lines are looked at: the rest of the tree keeps its layout.
set -euo pipefail
cd "$(dirname "$0")/.."

base=$(tr -d '[:space:]' < .ci/base-formato)
if ! git cat-file -e "${base}^{commit}" 2>/dev/null; then
    echo "revisar-formato: la base $base no está en este clon; clone la historia completa." >&2
    exit 1
fi

# Older git-clang-format exits 0 even when it has changes to show.
salida=$(git clang-format --diff --extensions cpp,h "$base" -- ZuviIA tests bench tools 2>&1) || true
case "$salida" in
"" | "no modified files to format" | "clang-format did not modify any files")
    echo "revisar-formato: las líneas cambiadas desde $base siguen .clang-format."
    ;;
*)
    printf '%s\n' "$salida"
    echo "revisar-formato: hay líneas fuera de formato; aplíquelo con: git clang-format $base" >&2
    exit 1
    ;;
esac
