#!/usr/bin/env bash
# Installs the Debian packages the build and the application need. The
# application needs only the sound server's client library: it talks to
# whichever server the desktop runs (PulseAudio, or PipeWire through
# pipewire-pulse), and this script never installs or replaces that server.
#
# With --pruebas it also brings what the tests need, including a sound
# server for their private instance (tools/servicios-prueba.sh): none when
# PulseAudio or pipewire-pulse is already installed, PipeWire's otherwise.
# On Debian the daemons of the two conflict through pipewire-audio; apt
# never removes one here to put in the other.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
sudo_si_hace_falta() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
instalado() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

pruebas=no
for a in "$@"; do
  case "$a" in
    --pruebas) pruebas=si ;;
    *) echo "dependencias: opción desconocida: $a (solo --pruebas)" >&2; exit 2 ;;
  esac
done

paquetes=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl clang-format
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  libpulse-dev pulseaudio-utils libsoxr-dev libsodium-dev libarchive-dev
  libcanberra-dev sound-theme-freedesktop libespeak-ng-dev espeak-ng espeak-ng-data
  libsoundtouch-dev libwebrtc-audio-processing-dev libcanberra-pulse
  python3 python3-numpy python3-venv libbenchmark-dev libxtst-dev dbus dbus-x11 sox xvfb
  xauth adwaita-icon-theme fonts-dejavu-core libaubio-dev qt6-translations-l10n
)
if [ "$pruebas" = si ]; then
  # Some tests run the application in Spanish, as its users' systems do.
  paquetes+=(locales)
fi
if [ "$pruebas" = si ] && ! instalado pulseaudio; then
  if ! instalado pipewire-pulse; then
    paquetes+=(pipewire pipewire-pulse wireplumber)
  elif ! instalado wireplumber && ! instalado pipewire-media-session; then
    paquetes+=(wireplumber)
  fi
fi

sudo_si_hace_falta apt-get update
sudo_si_hace_falta apt-get install -y --no-install-recommends "${paquetes[@]}"

# The Spanish locale, for the tests that run the application in it.
if [ "$pruebas" = si ] && ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  sudo_si_hace_falta sed -i 's/^# *\(es_ES\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^es_ES\.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' | sudo_si_hace_falta tee -a /etc/locale.gen >/dev/null
  sudo_si_hace_falta locale-gen
fi
