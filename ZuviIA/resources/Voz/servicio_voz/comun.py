"""Lo que comparten las partes del servicio: errores, audio en WAV y a
24 kHz, memoria libre y el anuncio por la salida estándar."""

import os
import sys
import threading
import wave

import numpy as np

TASA_SALIDA = 24000


class FaltaModelo(Exception):
    """The model's download is not in the cache."""

    def __init__(self, nombre):
        super().__init__("falta el modelo %s en este computador" % nombre)


def carpeta_modelo(nombre):
    """The folder of the model's download. Loading by Hub name would ask
    the Hub about it, which offline mode refuses."""
    if os.path.isdir(nombre):
        return nombre
    from huggingface_hub import snapshot_download
    from huggingface_hub.errors import LocalEntryNotFoundError
    try:
        return snapshot_download(nombre, local_files_only=True)
    except LocalEntryNotFoundError:
        raise FaltaModelo(nombre)


def motivo(error):
    """Why the natural voice did not load, as the user reads it."""
    if isinstance(error, FaltaModelo):
        return str(error)
    if isinstance(error, ImportError):
        return "faltan sus paquetes de Python (%s)" % (getattr(error, "name", None) or type(error).__name__)
    if isinstance(error, MemoryError):
        return "no hay memoria suficiente"
    return "el modelo falló al cargar (%s)" % type(error).__name__


class ErrorPeticion(Exception):
    def __init__(self, estado, texto):
        super().__init__(texto)
        self.estado = estado
        self.texto = texto


def leer_wav(ruta):
    """Muestras float32 mono y su tasa, de un WAV PCM de 16 bits."""
    with wave.open(ruta, "rb") as w:
        canales, ancho, tasa = w.getnchannels(), w.getsampwidth(), w.getframerate()
        crudo = w.readframes(w.getnframes())
    if ancho != 2:
        raise ValueError("WAV de %d bytes por muestra" % ancho)
    x = np.frombuffer(crudo, dtype="<i2").astype(np.float32) / 32768.0
    if canales > 1:
        x = x.reshape(-1, canales).mean(axis=1)
    return x, tasa


def escribir_wav(ruta, muestras, tasa):
    x = np.clip(np.asarray(muestras, dtype=np.float32), -1.0, 1.0)
    temporal = ruta + ".tmp"
    with wave.open(temporal, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(int(tasa))
        w.writeframes((x * 32767.0).astype("<i2").tobytes())
    os.replace(temporal, ruta)


def a_24k(muestras, tasa):
    x = np.asarray(muestras, dtype=np.float32).reshape(-1)
    if tasa == TASA_SALIDA or len(x) == 0:
        return x.astype("<f4")
    n = int(round(len(x) * TASA_SALIDA / tasa))
    return np.interp(np.arange(n) * (tasa / TASA_SALIDA), np.arange(len(x)), x).astype("<f4")


def memoria_libre():
    """Bytes de memoria disponibles (MemAvailable), o None si no se sabe."""
    try:
        with open("/proc/meminfo") as f:
            for linea in f:
                if linea.startswith("MemAvailable:"):
                    return int(linea.split()[1]) * 1024
    except (OSError, ValueError, IndexError):
        pass
    return None


_salida = threading.Lock()


def anunciar(linea):
    with _salida:
        sys.stdout.write(linea + "\n")
        sys.stdout.flush()
