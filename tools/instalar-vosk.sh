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
    # Who may install it is known before anything is announced.
    if [ "$(id -u)" -eq 0 ]; then
      como=()
    elif command -v sudo >/dev/null; then
      como=(sudo)
    else
      sin_biblioteca "falta npm y no hay sudo: como root, ejecuta «apt-get install npm» y vuelve a ejecutar este script."
    fi
    echo "Instalando npm (apt-get install npm), que trae la biblioteca de reconocimiento de voz…"
    "${como[@]}" apt-get install -y --no-install-recommends npm || sin_biblioteca "no se pudo instalar npm."
  fi
  # npm pack fetches the package alone, without building its Node bindings;
  # its own English errors stay out of what the user reads.
  (cd "$temporal" && npm pack --silent "vosk@$VERSION_VOSK" >/dev/null 2>"$temporal/npm.log") \
    || sin_biblioteca "no se pudo descargar el paquete npm vosk@$VERSION_VOSK: revisa tu conexión a internet y vuelve a ejecutar este script."
  biblioteca="package/lib/linux-$arquitectura/libvosk.so"
  tar -xzf "$temporal/vosk-$VERSION_VOSK.tgz" -C "$temporal" "$biblioteca" 2>/dev/null \
    || sin_biblioteca "el paquete npm vosk no la trae para este equipo (linux-$arquitectura). Copia en $destino un libvosk.so hecho para él (por ejemplo de las versiones publicadas de vosk-api) y vuelve a ejecutar este script."
  install -m 0755 "$temporal/$biblioteca" "$destino/libvosk.so"
fi
echo "libvosk.so en $destino"

# Python's own HTTP client, so nothing beyond the build's packages is needed.
# Exits 3 when the network failed (no connection, a name that does not
# resolve, a server that answers an error or stops): the caller says so in
# one sentence.
descargar() {
  python3 - "$1" "$2" <<'FIN'
import http.client, sys, urllib.error, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1], timeout=30) as r, open(sys.argv[2], "wb") as f:
        while True:
            trozo = r.read(1 << 20)
            if not trozo:
                break
            f.write(trozo)
except (urllib.error.URLError, http.client.HTTPException, TimeoutError, ConnectionError):
    sys.exit(3)
FIN
}

completo() { [ -f "$1/am/final.mdl" ] && [ -f "$1/conf/model.conf" ]; }

sin_modelo() {
  echo "No se instaló el modelo de voz en español: $1 Vuelve a ejecutar este script, o instálalo desde Zuvi IA (el aviso de la ventana principal o el paso Voz del asistente de configuración)." >&2
  exit 1
}

if [ "$con_modelo" -eq 1 ] && ! completo "$destino/$MODELO"; then
  codigo=0
  descargar "$URL_MODELO" "$temporal/modelo.zip" 2>/dev/null || codigo=$?
  case $codigo in
    0) ;;
    3) sin_modelo "no se pudo descargar; revisa tu conexión a internet." ;;
    *) sin_modelo "no se pudo guardar la descarga en $temporal." ;;
  esac
  python3 -m zipfile -e "$temporal/modelo.zip" "$temporal/modelo" 2>/dev/null && completo "$temporal/modelo/$MODELO" \
    || sin_modelo "el archivo descargado está dañado o incompleto."
  rm -rf "${destino:?}/$MODELO"
  mv "$temporal/modelo/$MODELO" "$destino/$MODELO"
  echo "modelo de voz en $destino/$MODELO"
fi
