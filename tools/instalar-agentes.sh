#!/usr/bin/env bash
# Puts the two agents' real command-line tools, at the versions the tests
# were written against, into a folder of their own for the `agentes-reales`
# tests (which skip when the folder lacks them):
#   tools/instalar-agentes.sh carpeta
# Leaves carpeta/node_modules/.bin/claude and carpeta/node_modules/.bin/codex.
set -euo pipefail

CLAUDE=@anthropic-ai/claude-code@2.1.197
CODEX=@openai/codex@0.171.0

destino=${1:?"Falta la carpeta: tools/instalar-agentes.sh carpeta"}
mkdir -p "$destino"

instalada() {
  local paquete=${1%@*} version=${1##*@}
  node -e 'process.exit(require(process.argv[1]).version === process.argv[2] ? 0 : 1)' \
    "$destino/node_modules/$paquete/package.json" "$version" 2>/dev/null
}

if instalada "$CLAUDE" && instalada "$CODEX"; then
  echo "claude y codex ya están en $destino"
  exit 0
fi

if ! command -v npm >/dev/null; then
  echo "Instalando npm (apt-get install npm), que trae claude y codex…"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y --no-install-recommends npm
  elif command -v sudo >/dev/null; then
    sudo apt-get install -y --no-install-recommends npm
  else
    echo "Falta npm y no hay sudo: como root, ejecute «apt-get install npm» y vuelva a ejecutar este script." >&2
    exit 2
  fi
fi

# Each package brings its native program as an optional dependency for this
# machine; claude's install script links it in place.
if ! npm install --prefix "$destino" --no-save --no-audit --no-fund --loglevel=error \
    "$CLAUDE" "$CODEX"; then
  echo "No se instalaron claude y codex desde npm; revise la conexión a internet y vuelva a ejecutar este script." >&2
  exit 2
fi
for programa in claude codex; do
  if ! "$destino/node_modules/.bin/$programa" --version >/dev/null 2>&1; then
    echo "$programa quedó instalado en $destino pero no arranca en este equipo." >&2
    exit 2
  fi
done
echo "claude y codex en $destino/node_modules/.bin"
