"""Habla: el texto en trozos cortos, la voz básica (espeak-ng) y la
natural (Qwen3-TTS), que en una GPU NVIDIA entrega cada frase por trozos
mientras la genera."""

import filecmp
import gc
import json
import math
import os
import re
import subprocess
import threading
import time

import numpy as np

from .comun import ErrorPeticion, a_24k, anunciar, carpeta_modelo, escribir_wav, leer_wav, motivo
from .diseno import FRASE_DISENO, comprobar_memoria, diseno_vigente, firma_referencia, instruccion

# Más que esto hasta la primera muestra ya se nota: se avisa una vez.
LENTA_MS = 500
# Una frase más larga se corta en sus comas, o antes de una conjunción:
# cada trozo se genera aparte, y el primero es corto para que el primer
# sonido llegue pronto.
MAX_FRASE = 120
MAX_PRIMERA = 60
CONJUNCIONES = ("y", "e", "o", "u", "pero", "que", "porque", "aunque", "cuando", "mientras", "para", "donde",
                "como", "sino", "si", "pues")
# Ocho pasos del códec, 640 ms de audio: el primer trozo llega pronto sin
# que decodificar cada uno cueste demasiado.
PASOS_TROZO = 8
LETRAS_POR_SEGUNDO = 14.0
TOKENS_POR_SEGUNDO = 12.5
# Lo que faster-qwen3-tts añade tras la referencia al clonar desde un archivo.
SILENCIO_REFERENCIA = 0.5

VOZ_BASICA = {"region": "es-419", "variante": "", "tono": 50, "velocidad": 175}


def cortar(pieza, maximo):
    """Una cláusula sin comas más larga que `maximo`, en trozos: antes de
    la última conjunción que cabe, si no en el último espacio. Una palabra
    más larga que `maximo` va entera: partida se diría como dos."""
    trozos = []
    while len(pieza) > maximo:
        espacios = [m.start() for m in re.finditer(r"\s+", pieza) if m.start() > 0]
        palabras = [i for i in espacios if i <= maximo]
        conjunciones = [i for i in palabras
                        if pieza[i:].split(None, 1)[0].lower() in CONJUNCIONES and i >= maximo // 3]
        if not espacios:
            break
        corte = (conjunciones or palabras or espacios[:1])[-1]
        trozos.append(pieza[:corte].strip())
        pieza = pieza[corte:].strip()
    if pieza:
        trozos.append(pieza)
    return trozos


def frases(texto):
    """El texto en frases, para que la primera suene mientras se generan
    las demás; una frase larga se corta en sus comas y, sin comas, antes
    de una conjunción."""
    partes = re.split(r"(?<=[.!?…;:])\s+", texto.strip())
    salida = []
    for parte in partes:
        if not parte.strip():
            continue
        trozo = ""
        for coma in re.split(r"(?<=,)\s+", parte):
            for pieza in cortar(coma, MAX_PRIMERA if not salida and not trozo else MAX_FRASE):
                maximo = MAX_PRIMERA if not salida else MAX_FRASE
                if trozo and len(trozo) + 1 + len(pieza) > maximo:
                    salida.append(trozo)
                    trozo = pieza
                else:
                    trozo = trozo + " " + pieza if trozo else pieza
        salida.append(trozo)
    return salida


def tokens_para(frase):
    """El tope de tokens de una frase: el doble de lo que dura dicha a
    ritmo normal, más dos segundos, a 12,5 tokens por segundo. Una
    generación desbocada no pasa de ahí."""
    segundos = len(frase) / LETRAS_POR_SEGUNDO
    return int(math.ceil(TOKENS_POR_SEGUNDO * (2 * segundos + 2)))


def es_grabacion_basica(conf, ruta):
    """La referencia es la grabación de espeak-ng que trae la aplicación."""
    propia = conf.grabacion_basica
    try:
        return os.path.getsize(ruta) == os.path.getsize(propia) and filecmp.cmp(ruta, propia, shallow=False)
    except OSError:
        return False


class Remuestreo:
    """22050 Hz a 24000 Hz por interpolación lineal, trozo a trozo y sin
    saltos entre trozos (147/160 es la razón exacta)."""

    def __init__(self):
        self.previa = None   # última muestra del trozo anterior
        self.base = 0        # índice global de la primera muestra del trozo
        self.k = 0           # próxima muestra de salida

    def trozo(self, x):
        if len(x) == 0:
            return np.zeros(0, dtype=np.float32)
        if self.previa is None:
            datos, inicio = x, self.base
        else:
            datos, inicio = np.concatenate(([self.previa], x)), self.base - 1
        fin = self.base + len(x) - 1
        k_fin = (fin * 160) // 147
        ks = np.arange(self.k, k_fin + 1)
        pos = ks * 147 / 160 - inicio
        salida = np.interp(pos, np.arange(len(datos)), datos).astype("<f4")
        self.k = k_fin + 1
        self.previa = x[-1]
        self.base += len(x)
        return salida


def espeak(texto, voz):
    nombre = voz["region"] + ("+" + voz["variante"] if voz["variante"] else "")
    return subprocess.Popen(
        ["espeak-ng", "-v", nombre, "-p", str(voz["tono"]), "-s", str(voz["velocidad"]),
         "--stdout", "--", texto],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, bufsize=0)


def hablar_basica(texto, escribir):
    """Sintetiza con espeak-ng y entrega el audio a `escribir` a medida que sale."""
    proceso = espeak(texto, VOZ_BASICA)
    try:
        cabecera = b""
        while len(cabecera) < 44:
            leido = proceso.stdout.read(44 - len(cabecera))
            if not leido:
                return
            cabecera += leido
        remuestreo = Remuestreo()
        resto = b""
        while True:
            leido = proceso.stdout.read(4096)
            if not leido:
                break
            datos = resto + leido
            par = len(datos) & ~1
            resto = datos[par:]
            muestras = np.frombuffer(datos[:par], dtype="<i2").astype(np.float32) / 32768.0
            escribir(remuestreo.trozo(muestras).tobytes())
    finally:
        proceso.kill()
        proceso.wait()


class Neural:
    """Qwen3-TTS: el modelo base clona la voz de referencia (o la diseñada);
    el de diseño se carga solo para diseñar y se suelta después, porque
    ocupa varios GB."""

    def __init__(self, conf, avisar=None):
        import torch
        from qwen_tts import Qwen3TTSModel
        self.conf = conf
        self.clase = Qwen3TTSModel
        self.torch = torch
        self.cuda = torch.cuda.is_available()
        self.bfloat16 = torch.bfloat16
        if self.cuda:
            # Before Ampere PyTorch only emulates bfloat16, slowly.
            real = torch.cuda.is_bf16_supported(including_emulation=False)
            self.opciones = {"device_map": "cuda:0", "dtype": torch.bfloat16 if real else torch.float32}
        else:
            self.opciones = {"device_map": "cpu", "dtype": torch.float32}
        self.carpeta = carpeta_modelo(conf.modelo)
        # El modelo no admite dos generaciones a la vez.
        self.cerrojo = threading.Lock()
        self.clave = None
        self.prompt = None
        self.lenta_avisada = False
        self.avisar = avisar or (lambda texto: anunciar("AVISO=" + texto))
        self.modelo = None
        self.rapido = None
        self.sin_trozos = None
        self.cargar_base()

    def cargar_base(self):
        """En una GPU NVIDIA, faster-qwen3-tts, que entrega la frase por
        trozos mientras la genera; si no, qwen-tts, frase a frase."""
        if self.cuda:
            try:
                from faster_qwen3_tts import FasterQwen3TTS
                self.rapido = FasterQwen3TTS.from_pretrained(self.carpeta, device="cuda",
                                                             dtype=self.opciones["dtype"])
                self.modelo = self.rapido.model
                return
            except ImportError as e:
                self._sin_trozos("la GPU habla frase a frase: " + motivo(e))
            # Its CUDA graphs fail on some cards and drivers where qwen-tts
            # itself runs: any failure here falls back to it.
            except Exception as e:
                self._sin_trozos("la GPU habla frase a frase: faster-qwen3-tts falló al cargar (%s)"
                                 % type(e).__name__)
            self.rapido = None
            gc.collect()
            self.torch.cuda.empty_cache()
        self.modelo = self.clase.from_pretrained(self.carpeta, **self.opciones)

    def _sin_trozos(self, aviso):
        """faster-qwen3-tts falló: qwen-tts habla en su lugar, y se avisa
        una sola vez."""
        if self.sin_trozos is None:
            self.sin_trozos = aviso
            self.avisar(aviso)

    def calentar(self):
        """Lo que la primera respuesta pagaría: los grafos CUDA se capturan
        y la voz que se clona se codifica. Si la captura falla, qwen-tts
        habla con el mismo modelo ya cargado."""
        if self.rapido is not None:
            try:
                self.rapido.warmup()
            except Exception as e:
                self._sin_trozos("la GPU habla frase a frase: faster-qwen3-tts no pudo capturar sus grafos CUDA "
                                 "(%s)" % type(e).__name__)
                self.rapido = None
                gc.collect()
                self.torch.cuda.empty_cache()
        try:
            self._prompt()
        except ErrorPeticion:
            pass

    def _referencia(self):
        """El audio y el texto que se clonan: la voz diseñada mientras valga,
        si no la referencia que dejó la aplicación; la grabación de la voz
        básica nunca, si hay voz original diseñada."""
        conf = self.conf
        texto = diseno_vigente(conf)
        if texto is not None:
            return conf.diseno_wav, texto
        ruta, ruta_txt = conf.referencia, conf.referencia_txt
        if es_grabacion_basica(conf, ruta) and os.path.isfile(conf.original) and os.path.isfile(conf.original_txt):
            ruta, ruta_txt = conf.original, conf.original_txt
        try:
            with open(ruta_txt, encoding="utf-8") as f:
                texto = f.read().strip()
        except OSError:
            texto = ""
        return ruta, texto

    def _prompt(self):
        ruta, texto = self._referencia()
        try:
            st = os.stat(ruta)
            clave = (ruta, st.st_ino, st.st_mtime_ns, st.st_size, texto)
        except OSError:
            raise ErrorPeticion(500, "Falta la voz de referencia.")
        if clave != self.clave:
            audio, tasa = leer_wav(ruta)
            if texto:
                # The prompt ends on the reference's last codec frame: with
                # silence there, its last sound does not open every
                # sentence (faster-qwen3-tts does the same from a file).
                audio = np.concatenate([audio, np.zeros(int(SILENCIO_REFERENCIA * tasa), dtype=np.float32)])
            # Sin transcripción solo se usa el timbre del hablante.
            self.prompt = self.modelo.create_voice_clone_prompt(
                ref_audio=(audio, tasa), ref_text=texto or None, x_vector_only_mode=not texto)
            self.clave = clave
        return self.prompt

    def _decir(self, frase, entregar, sigue, respuesta):
        """Una frase, con el cerrojo tomado: por trozos mientras
        faster-qwen3-tts sirva en esta respuesta; si falla antes de sonar,
        entera con qwen-tts. Lo que ya sonó no se repite."""
        prompt = self._prompt()
        if self.rapido is not None and respuesta["trozos"]:
            trozos = self.rapido.generate_voice_clone_streaming(
                text=frase, language="Spanish", voice_clone_prompt=prompt,
                max_new_tokens=tokens_para(frase), chunk_size=PASOS_TROZO)
            sonaron = False
            try:
                while True:
                    try:
                        muestras, tasa, _ = next(trozos)
                    except StopIteration:
                        return
                    # "Input is too long" from its static cache, CUDA
                    # errors: the rest of this answer goes through qwen-tts.
                    except Exception as e:
                        respuesta["trozos"] = False
                        self._sin_trozos("faster-qwen3-tts falló al generar (%s); esa respuesta siguió frase "
                                         "a frase" % type(e).__name__)
                        if sonaron:
                            return
                        break
                    sonaron = True
                    entregar(muestras, tasa)
                    if not sigue():
                        return
            finally:
                # The next chunk is never made.
                trozos.close()
        wavs, tasa = self.modelo.generate_voice_clone(
            text=frase, language="Spanish", voice_clone_prompt=prompt, max_new_tokens=tokens_para(frase))
        entregar(wavs[0], tasa)

    def hablar(self, texto, escribir, sigue=lambda: True, medir=True):
        """Frase a frase, y en la GPU trozo a trozo; deja de generar en
        cuanto `sigue` dice que el cliente se fue."""
        inicio = time.monotonic()
        medido = []
        respuesta = {"trozos": True}

        def entregar(muestras, tasa):
            if not medido and medir:
                medido.append(True)
                self._medir(int((time.monotonic() - inicio) * 1000))
            escribir(a_24k(muestras, tasa).tobytes())
        for frase in frases(texto):
            if not sigue():
                return
            with self.cerrojo:
                self._decir(frase, entregar, sigue, respuesta)

    def _medir(self, ms):
        if ms > LENTA_MS and not self.lenta_avisada:
            self.lenta_avisada = True
            anunciar("LENTA=%d" % ms)

    def voz_disenada(self, descripcion):
        """Una frase con la voz descrita, con el modelo de diseño cargado
        solo mientras tanto. En CPU el modelo base se suelta antes y se
        vuelve a cargar después: los dos juntos no caben en muchos
        computadores; si aun así no cabe en float32, se carga en bfloat16.
        Sin memoria para ninguno, una frase en vez de un servicio muerto."""
        carpeta = carpeta_modelo(self.conf.modelo_diseno)
        # Also on the GPU: a 6 GB card holds the designer only alone.
        soltar = self.modelo is not None
        if soltar:
            self.modelo = self.rapido = None
            self.clave = self.prompt = None
            gc.collect()
            if self.cuda:
                self.torch.cuda.empty_cache()
        try:
            opciones = dict(self.opciones)
            if self.cuda:
                comprobar_memoria(carpeta, opciones["dtype"], self.torch.cuda.mem_get_info()[0], "libres en la GPU")
            try:
                comprobar_memoria(carpeta, opciones["dtype"])
            except ErrorPeticion:
                # En bfloat16 ocupa la mitad; PyTorch lo admite en CPU.
                opciones["dtype"] = self.bfloat16
                comprobar_memoria(carpeta, opciones["dtype"])
            disenador = self.clase.from_pretrained(carpeta, **opciones)
            try:
                frase = FRASE_DISENO
                wavs, tasa = disenador.generate_voice_design(
                    text=frase, instruct=instruccion(descripcion), language="Spanish",
                    max_new_tokens=tokens_para(frase))
            finally:
                del disenador
                gc.collect()
        finally:
            if soltar:
                self.cargar_base()
                self.calentar()
        return wavs[0], tasa

    def disenar(self, descripcion):
        """Genera una frase con la voz descrita y la deja como voz que se
        clona, atada a la referencia actual."""
        with self.cerrojo:
            wav, tasa = self.voz_disenada(descripcion)
            escribir_wav(self.conf.diseno_wav, wav, tasa)
            temporal = self.conf.diseno + ".tmp"
            with open(temporal, "w", encoding="utf-8") as f:
                json.dump({"texto": FRASE_DISENO, "descripcion": descripcion,
                           "referencia": firma_referencia(self.conf)}, f, ensure_ascii=False)
            os.replace(temporal, self.conf.diseno)
            self.clave = None
            # The next answer does not pay for encoding the new voice.
            self._prompt()
