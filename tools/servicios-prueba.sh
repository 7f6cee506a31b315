#!/usr/bin/env bash
# Runs a command with the services the tests meet for real: a private D-Bus
# session bus and a sound server of the tests' own with virtual devices.
# Everything it starts is stopped when the command ends.
#
# The sound server is PulseAudio or PipeWire (pipewire, wireplumber and
# pipewire-pulse started privately), whichever is installed, or the one
# ZUVI_SERVIDOR_SONIDO names ("pulseaudio" or "pipewire"). Neither is ever
# installed or replaced here: a desktop keeps its own.
set -euo pipefail

runtime=$(mktemp -d /tmp/zuvi-runtime.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
pids=()
limpiar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap limpiar EXIT

# A session bus; prints the lines that export its address and keep its pid.
bus_propio() {
  dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
    read -r addr; read -r pid; echo "bus='$addr'; pids+=($pid)"; }
}

if command -v dbus-daemon >/dev/null; then
  eval "$(bus_propio)"
  export DBUS_SESSION_BUS_ADDRESS=$bus
fi

servidor=${ZUVI_SERVIDOR_SONIDO:-}
if [ -z "$servidor" ]; then
  if command -v pulseaudio >/dev/null; then
    servidor=pulseaudio
  elif command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null; then
    servidor=pipewire
  fi
fi

# Two null outputs and a microphone fed from a pipe (tests write float
# samples into $ZUVI_PULSE_PRUEBA/microfono.pipe). Tests that change
# devices run only when ZUVI_PULSE_PRUEBA is set, so they never touch a
# developer's own server.
pulso=$runtime/pulse
mkdir -p "$pulso"
altavoz=(module-null-sink sink_name=zuvi_altavoz "sink_properties='device.description=\"Altavoz de prueba\"'")
auriculares=(module-null-sink sink_name=zuvi_auriculares
  "sink_properties='device.description=\"Auriculares de prueba\"'")
microfono=(module-pipe-source source_name=zuvi_microfono file="$pulso/microfono.pipe" format=float32le rate=48000
  channels=1 "source_properties='device.description=\"Micrófono de prueba\"'")

responde() { pactl info >/dev/null 2>&1; }
esperar_servidor() {
  for _ in $(seq 100); do responde && return 0; sleep 0.1; done
  return 1
}

# As root PulseAudio warns and runs.
iniciar_pulseaudio() {
  {
    echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$pulso/native"
    echo "load-module ${altavoz[*]}"
    echo "load-module ${auriculares[*]}"
    echo "load-module ${microfono[*]}"
    echo 'set-default-sink zuvi_altavoz'
    echo 'set-default-source zuvi_microfono'
  } >"$pulso/zuvi.pa"
  HOME=$pulso pulseaudio --daemonize=no -n --file="$pulso/zuvi.pa" --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no --log-target=file:"$pulso/registro.log" 2>/dev/null &
  pids+=($!)
  esperar_servidor
}

# PipeWire as a desktop runs it, in the private runtime folder, with its
# own session bus (its pieces take names there that the tests' bus must not
# see) and its own state, so the user's remembered defaults never apply.
iniciar_pipewire() {
  local pw=$runtime/pipewire bus
  mkdir -p "$pw"
  eval "$(bus_propio)"
  (
    export HOME=$pw XDG_CONFIG_HOME=$pw/config XDG_STATE_HOME=$pw/estado PIPEWIRE_RUNTIME_DIR=$runtime
    export DBUS_SESSION_BUS_ADDRESS=$bus
    exec pipewire >"$pw/pipewire.log" 2>&1
  ) &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$runtime/pipewire-0" ] && break; sleep 0.1; done
  for programa in wireplumber pipewire-pulse; do
    (
      export HOME=$pw XDG_CONFIG_HOME=$pw/config XDG_STATE_HOME=$pw/estado PIPEWIRE_RUNTIME_DIR=$runtime
      export DBUS_SESSION_BUS_ADDRESS=$bus
      exec "$programa" >"$pw/$programa.log" 2>&1
    ) &
    pids+=($!)
  done
  esperar_servidor || return 1
  # pipewire-pulse takes the modules' arguments as PulseAudio does.
  pactl load-module "${altavoz[@]}" >/dev/null &&
    pactl load-module "${auriculares[@]}" >/dev/null &&
    pactl load-module "${microfono[@]}" >/dev/null || return 1
  # The session manager follows the defaults asked for once the devices
  # are there.
  for _ in $(seq 100); do
    pactl set-default-sink zuvi_altavoz 2>/dev/null && pactl set-default-source zuvi_microfono 2>/dev/null &&
      [ "$(pactl get-default-sink 2>/dev/null)" = zuvi_altavoz ] &&
      [ "$(pactl get-default-source 2>/dev/null)" = zuvi_microfono ] && return 0
    sleep 0.1
  done
  return 1
}

export PULSE_SERVER=unix:$pulso/native
case "$servidor" in
  pulseaudio) arranco() { iniciar_pulseaudio; } ;;
  pipewire) arranco() { iniciar_pipewire; } ;;
  *) arranco() { false; } ;;
esac
if [ -n "$servidor" ] && arranco; then
  export ZUVI_PULSE_PRUEBA=$pulso ZUVI_SERVIDOR_SONIDO=$servidor
  echo "servicios-prueba: servidor de sonido: $(pactl info | sed -n 's/^Server Name: //p')" >&2
else
  unset PULSE_SERVER
  echo "servicios-prueba: no hay servidor de sonido de prueba (${servidor:-ni pulseaudio ni pipewire-pulse instalados});" \
    "las pruebas de sonido no corren" >&2
  cat "$pulso/registro.log" "$runtime"/pipewire/*.log 2>/dev/null >&2 || true
  # CI must not pass what it could not run.
  [ "${CI:-}" != true ] || exit 1
fi

"$@"
