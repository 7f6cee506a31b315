#!/usr/bin/env bash
# Puts the speech recognizer in place: libvosk.so from the npm package
# "vosk" and the small Spanish model. Exits 2 when the library could not
# be installed (nothing can listen without it) and 1 when only the model
# could not be downloaded (the application installs it later).
#   tools/instalar-vosk.sh [--sin-modelo] [carpeta]
# The folder defaults to ~/.local/share/ZuviIA/reconocimiento, where the
# application looks. Without a model the application runs, says that
# recognition is unavailable and offers to download it.
set -euo pipefail

VERSION_VOSK=0.3.39
MODELO=vosk-model-small-es-0.42
URL_MODELO=https://alphacephei.com/vosk/models/$MODELO.zip

con_modelo=1
if [ "${1:-}" = "--sin-modelo" ]; then con_modelo=0; shift; fi
destino=${1:-${XDG_DATA_HOME:-$HOME/.local/share}/ZuviIA/reconocimiento}
mkdir -p "$destino"

sin_biblioteca() {
  echo "No se instaló la biblioteca de reconocimiento de voz (libvosk.so): $1" >&2
  exit 2
}

case "$(uname -m)" in
  x86_64|amd64) arquitectura=x86_64 ;;
  aarch64|arm64) arquitectura=arm64 ;;
  *) arquitectura=$(uname -m) ;;
esac

temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT

if [ ! -f "$destino/libvosk.so" ]; then
  if ! command -v npm >/dev/null; then
    echo "Instalando npm (apt-get install npm), que trae la biblioteca de reconocimiento de voz…"
    if [ "$(id -u)" -eq 0 ]; then
      apt-get install -y --no-install-recommends npm || sin_biblioteca "no se pudo instalar npm."
    elif command -v sudo >/dev/null; then
      sudo apt-get install -y --no-install-recommends npm || sin_biblioteca "no se pudo instalar npm."
    else
      sin_biblioteca "falta npm y no hay sudo: como root, ejecute «apt-get install npm» y vuelva a ejecutar este script."
    fi
  fi
  # npm pack fetches the package alone, without building its Node bindings.
  (cd "$temporal" && npm pack --silent "vosk@$VERSION_VOSK" >/dev/null) \
    || sin_biblioteca "no se pudo descargar el paquete npm vosk@$VERSION_VOSK; revise la conexión a internet."
  biblioteca="package/lib/linux-$arquitectura/libvosk.so"
  tar -xzf "$temporal/vosk-$VERSION_VOSK.tgz" -C "$temporal" "$biblioteca" 2>/dev/null \
    || sin_biblioteca "el paquete npm vosk no la trae para este equipo (linux-$arquitectura). Copie en $destino un libvosk.so hecho para él (por ejemplo de las versiones publicadas de vosk-api) y vuelva a ejecutar este script."
  install -m 0755 "$temporal/$biblioteca" "$destino/libvosk.so"
fi
echo "libvosk.so en $destino"

# Python's own HTTP client, so nothing beyond the build's packages is needed.
descargar() {
  python3 - "$1" "$2" <<'FIN'
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=30) as r, open(sys.argv[2], "wb") as f:
    while True:
        trozo = r.read(1 << 20)
        if not trozo:
            break
        f.write(trozo)
FIN
}

completo() { [ -f "$1/am/final.mdl" ] && [ -f "$1/conf/model.conf" ]; }

if [ "$con_modelo" -eq 1 ] && ! completo "$destino/$MODELO"; then
  if descargar "$URL_MODELO" "$temporal/modelo.zip" 2>"$temporal/error" \
      && python3 -m zipfile -e "$temporal/modelo.zip" "$temporal/modelo" && completo "$temporal/modelo/$MODELO"; then
    rm -rf "${destino:?}/$MODELO"
    mv "$temporal/modelo/$MODELO" "$destino/$MODELO"
    echo "modelo de voz en $destino/$MODELO"
  else
    echo "No se instaló el modelo de voz en español: no se pudo descargar $URL_MODELO." >&2
    tail -n 1 "$temporal/error" >&2 || true
    echo "Revise la conexión a internet y vuelva a ejecutar este script, o instálelo desde Zuvi IA (el aviso" >&2
    echo "de la ventana principal o el paso de voz del asistente de configuración)." >&2
    exit 1
  fi
fi
