"""El arranque del servicio y la prueba del instalador (--comprobar)."""

import os
import shutil
import signal
import sys
import threading
import time

import numpy as np

from .comun import ErrorPeticion, anunciar, motivo
from .configuracion import Configuracion
from .diseno import disenar_original
from .habla import Neural
from .huellas import TASA_HUELLA, HuellaMfcc, HuellaNeural
from .peticiones import Servidor

MOTOR_BASICO = "espeak-ng"
MOTOR_NEURAL = "qwen3-tts"


class Motores:
    """Lo que habla y lo que saca huellas: lo neural cuando carga, si no lo
    básico. Se carga en un hilo propio mientras el puerto ya escucha."""

    def __init__(self, conf):
        self.conf = conf
        self.cargado = threading.Event()
        self.neural = None
        self.fallo = None
        self.huellas = HuellaMfcc()

    def cargar(self):
        try:
            self.neural = Neural(self.conf)
            self.neural.calentar()
        # Whatever keeps the natural voice from loading, the basic one
        # speaks, and the handshake says why.
        except Exception as e:
            self.neural = None
            self.fallo = motivo(e)
        if os.path.isfile(self.conf.modelo_huella):
            try:
                self.huellas = HuellaNeural(self.conf.modelo_huella)
            # sherpa-onnx raises its own errors from C++; any of them
            # leaves the prints on MFCC, which work too, and the log says why.
            except Exception as e:
                anunciar("AVISO=las huellas de voz usan MFCC: su modelo no cargó (%s)" % type(e).__name__)
        self.cargado.set()

    def nombre(self):
        return MOTOR_NEURAL if self.neural is not None else MOTOR_BASICO


def vigilar_entrada():
    # La aplicación nunca escribe: el final de la entrada significa que se fue.
    try:
        while sys.stdin.buffer.read(4096):
            pass
    except OSError:
        pass
    os._exit(0)


# Una primera frase típica de una respuesta, para medir cuánto tarda en
# empezar a sonar.
# Sin una primera cláusula corta que la adelante: lo que se mide es lo que
# tarda un trozo de largo corriente.
FRASE_MEDIDA = "Revisé el proyecto y encontré dos archivos que conviene cambiar antes de seguir."


# Lo primero que dice tras calentar, sin medirlo: la primera generación
# aún paga lo que ninguna respuesta paga después.
FRASE_PREVIA = "Hola."


def medir_primera(neural):
    """Milisegundos hasta la primera muestra y muestras dichas, en la
    segunda generación tras calentar: lo que tarda cada respuesta."""
    neural.calentar()
    neural.hablar(FRASE_PREVIA, lambda datos: None, medir=False)
    inicio = time.monotonic()
    medida = {"primera": None, "muestras": 0}

    def escribir(datos):
        if medida["primera"] is None:
            medida["primera"] = int((time.monotonic() - inicio) * 1000)
        medida["muestras"] += len(datos) // 4
    neural.hablar(FRASE_MEDIDA, escribir, medir=False)
    return medida["primera"], medida["muestras"]


def comprobar(conf):
    """La prueba del instalador: carga la voz natural desde su descarga,
    mide cuánto tarda en empezar a hablar, diseña la voz original si falta
    y cabe, y saca una huella. Solo falla lo que deja sin voz natural."""
    print("Cargando la voz natural…", flush=True)
    try:
        neural = Neural(conf, avisar=lambda texto: print("Aviso: %s." % texto, flush=True))
    except ErrorPeticion as e:
        print("✗ " + e.texto)
        return 1
    # PyTorch, transformers and the packages raise errors of their own:
    # whichever it was, the install fails and the log says why.
    except Exception as e:
        print("✗ La voz natural no se pudo cargar: %s. Vuelve a instalarla." % motivo(e))
        return 1
    try:
        primera, muestras = medir_primera(neural)
    # Likewise for a model that loaded and fails to speak.
    except Exception as e:
        print("✗ La voz natural cargó pero no pudo hablar (%s). Vuelve a instalarla." % type(e).__name__)
        return 1
    if not muestras:
        print("✗ La voz natural no produjo audio. Vuelve a instalarla.")
        return 1
    print("La voz natural habló: la primera muestra tardó %d ms." % primera)
    if not conf.disenar:
        print("Aviso: diseñar voces no está disponible en este computador; la voz natural usa la voz de referencia.")
    else:
        try:
            disenar_original(conf, neural)
        except ErrorPeticion as e:
            print("Aviso: no se diseñó la voz original (%s); la voz natural usa la voz de referencia." % e.texto)
        # The default voice already spoke: a designer that fails, whatever
        # the error, leaves it as it is.
        except Exception as e:
            print("Aviso: no se diseñó la voz original (%s); la voz natural usa la voz de referencia." % motivo(e))
    huellas = "mfcc"
    fallo_huellas = ""
    if os.path.isfile(conf.modelo_huella):
        try:
            prueba = np.sin(2 * np.pi * 180 * np.arange(TASA_HUELLA) / TASA_HUELLA).astype(np.float32)
            if HuellaNeural(conf.modelo_huella).huella(prueba) is not None:
                huellas = "sherpa-onnx"
        # sherpa-onnx raises its own errors from C++; any of them means MFCC.
        except Exception as e:
            fallo_huellas = " (%s)" % type(e).__name__
    if huellas == "mfcc":
        print("Aviso: el modelo de huellas de voz no cargó%s; las huellas de voz usan MFCC." % fallo_huellas)
    else:
        print("Huellas de voz: listas.")
    return 0


def cargar_y_anunciar(motores):
    motores.cargar()
    if motores.fallo:
        anunciar("FALLO=" + motores.fallo)
    anunciar("MOTOR=" + motores.nombre())
    anunciar("LISTO")


def main(argv=None, entorno=None, recursos=None):
    argv = sys.argv[1:] if argv is None else argv
    conf = Configuracion.desde_entorno(os.environ if entorno is None else entorno,
                                       recursos or os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if argv == ["--comprobar"]:
        sys.exit(comprobar(conf))
    if shutil.which("espeak-ng") is None:
        sys.exit(1)
    os.makedirs(conf.huellas, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    motores = Motores(conf)
    servidor = Servidor(("127.0.0.1", 0), conf, motores)
    threading.Thread(target=vigilar_entrada, daemon=True).start()
    anunciar("PUERTO=%d" % servidor.server_address[1])
    threading.Thread(target=cargar_y_anunciar, args=(motores,), daemon=True).start()
    servidor.serve_forever()
