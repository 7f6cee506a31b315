"""Huellas de voz: estadísticas de MFCC, o las de un modelo de hablantes
con sherpa-onnx; guardarlas por persona y decir quién habla."""

import base64
import os
import re
import threading

import numpy as np

from .comun import ErrorPeticion

TASA_HUELLA = 16000
MIN_MUESTRAS_HUELLA = 9600
# Similitud coseno mínima para decir quién habla. Medido con 11 voces de
# espeak-ng y 6 frases cada una: la misma voz con otra frase da 0,88 o más
# (mediana 0,95), otra voz da mediana 0,77. En 0,90 quedan fuera el 7 % de
# las voces ajenas y el 4 % de las propias: se prefiere "nadie" a
# atribuir la frase a otra persona.
UMBRAL_HUELLA = 0.90
# Dos voces parecidas (dos hombres de espeak-ng, la misma voz en otro tono
# o a otra velocidad) dan a la frase de una 0,94 con la huella de la otra:
# se nombra a alguien solo si su puntaje supera al segundo por este margen.
# Con 14 voces de espeak-ng de a pares, 4 frases cada una, la ajena llegó a
# superar a la propia por 0,04: con 0,05 ninguna quedó a nombre ajeno, y
# entre un hombre y una mujer casi todas se nombran.
MARGEN_HUELLA = 0.05
# Las huellas del modelo de hablantes (CAM++) se comparan con el umbral de
# los ejemplos de sherpa-onnx; sus puntajes se reparten en una escala más
# ancha que los de MFCC, y el margen con ellos.
UMBRAL_HUELLA_NEURAL = 0.6
MARGEN_HUELLA_NEURAL = 0.1
UUID = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$")


def _banco_mel(n_fft, tasa, n_filtros):
    mel = lambda f: 2595.0 * np.log10(1.0 + f / 700.0)
    hz = lambda m: 700.0 * (10 ** (m / 2595.0) - 1.0)
    puntos = hz(np.linspace(mel(60.0), mel(tasa / 2 - 200.0), n_filtros + 2))
    bins = np.floor((n_fft + 1) * puntos / tasa).astype(int)
    banco = np.zeros((n_filtros, n_fft // 2 + 1))
    for i in range(1, n_filtros + 1):
        a, b, c = bins[i - 1], bins[i], bins[i + 1]
        if b > a:
            banco[i - 1, a:b] = (np.arange(a, b) - a) / (b - a)
        if c > b:
            banco[i - 1, b:c] = (c - np.arange(b, c)) / (c - b)
    return banco


N_FFT, VENTANA, SALTO, N_MEL, N_CEPS = 512, 400, 160, 32, 20
BANCO = _banco_mel(N_FFT, TASA_HUELLA, N_MEL)
DCT = np.cos(np.pi / N_MEL * (np.arange(N_MEL) + 0.5)[None, :] * np.arange(N_CEPS)[:, None])


def huella_mfcc(audio):
    """Estadísticas de MFCC de los tramos con voz: media y desvío de los
    coeficientes 1 a 19 y de sus deltas, cada bloque a norma 1."""
    x = np.asarray(audio, dtype=np.float64)
    x = np.append(x[0], x[1:] - 0.97 * x[:-1])
    n = 1 + (len(x) - VENTANA) // SALTO
    if n < 10:
        return None
    idx = np.arange(VENTANA)[None, :] + SALTO * np.arange(n)[:, None]
    tramas = x[idx] * np.hamming(VENTANA)
    energia = np.sum(tramas ** 2, axis=1)
    voz = energia > max(energia.max() * 1e-3, 1e-10)
    if voz.sum() < 10:
        return None
    espectro = np.abs(np.fft.rfft(tramas[voz], N_FFT)) ** 2
    ceps = np.log(espectro @ BANCO.T + 1e-10) @ DCT.T
    ceps = ceps[:, 1:]
    deltas = np.diff(ceps, axis=0)
    partes = [ceps.mean(axis=0), ceps.std(axis=0), deltas.std(axis=0)]
    partes = [p / (np.linalg.norm(p) + 1e-12) for p in partes]
    return np.concatenate(partes).astype(np.float32)


class HuellaMfcc:
    nombre = "mfcc"
    umbral = UMBRAL_HUELLA
    margen = MARGEN_HUELLA

    def huella(self, audio):
        return huella_mfcc(audio)


class HuellaNeural:
    """Huellas de un modelo de hablantes (CAM++) con sherpa-onnx."""
    nombre = "sherpa-onnx"
    umbral = UMBRAL_HUELLA_NEURAL
    margen = MARGEN_HUELLA_NEURAL

    def __init__(self, ruta):
        import sherpa_onnx
        config = sherpa_onnx.SpeakerEmbeddingExtractorConfig(model=ruta, num_threads=1, provider="cpu")
        if not config.validate():
            raise ValueError("modelo de huellas no válido: " + ruta)
        self.extractor = sherpa_onnx.SpeakerEmbeddingExtractor(config)
        self.cerrojo = threading.Lock()

    def huella(self, audio):
        with self.cerrojo:
            flujo = self.extractor.create_stream()
            flujo.accept_waveform(sample_rate=TASA_HUELLA, waveform=np.asarray(audio, dtype=np.float32))
            flujo.input_finished()
            if not self.extractor.is_ready(flujo):
                return None
            return np.asarray(self.extractor.compute(flujo), dtype=np.float32)


def similitud(a, b):
    return float(np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b) + 1e-12))


def audio_de(cuerpo):
    try:
        crudo = base64.b64decode(cuerpo.get("audio", ""), validate=True)
    except (ValueError, TypeError):
        raise ErrorPeticion(400, "El audio no es base64 válido.")
    if len(crudo) % 4:
        raise ErrorPeticion(400, "El audio no son muestras de 4 bytes.")
    muestras = np.frombuffer(crudo, dtype="<f4")
    if len(muestras) < MIN_MUESTRAS_HUELLA or not np.all(np.isfinite(muestras)):
        raise ErrorPeticion(400, "El audio es muy corto o no es válido.")
    return muestras


def uuid_de(valor):
    if not isinstance(valor, str) or not UUID.match(valor):
        raise ErrorPeticion(400, "Identificador no válido.")
    return valor.upper()


def registrar(conf, cuerpo, huellas):
    ident = uuid_de(cuerpo.get("id"))
    vector = huellas.huella(audio_de(cuerpo))
    if vector is None:
        return {"ok": False}
    # Las huellas son de cada persona: solo el usuario las lee.
    os.makedirs(conf.huellas, mode=0o700, exist_ok=True)
    os.chmod(conf.huellas, 0o700)
    destino = os.path.join(conf.huellas, ident + ".npz")
    temporal = os.path.join(conf.huellas, "." + ident + ".tmp.npz")
    descriptor = os.open(temporal, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "wb") as archivo:
        np.savez(archivo, huella=vector, motor=np.array(huellas.nombre))
    os.replace(temporal, destino)
    return {"ok": True}


def identificar(conf, cuerpo, huellas):
    candidatos = cuerpo.get("candidatos")
    if not isinstance(candidatos, list):
        raise ErrorPeticion(400, "Faltan los candidatos.")
    vector = huellas.huella(audio_de(cuerpo))
    puntajes = {}
    if vector is not None:
        for candidato in candidatos:
            ident = uuid_de(candidato)
            try:
                with np.load(os.path.join(conf.huellas, ident + ".npz")) as datos:
                    guardada = datos["huella"]
                    motor = str(datos["motor"]) if "motor" in datos.files else HuellaMfcc.nombre
            except (OSError, KeyError, ValueError):
                continue
            # Una huella de otro motor no se puede comparar.
            if motor != huellas.nombre or guardada.shape != vector.shape:
                continue
            puntajes[ident] = similitud(vector, guardada)
    return elegir(puntajes, huellas.umbral, huellas.margen)


def elegir(puntajes, umbral, margen):
    """La respuesta a quién habla: el mejor puntaje, con su id solo si pasa
    el umbral y supera al segundo por el margen; es preferible no nombrar a
    nadie que poner la frase a nombre de otra persona."""
    if not puntajes:
        return {}
    orden = sorted(puntajes.items(), key=lambda par: par[1], reverse=True)
    mejor, puntaje = orden[0]
    if puntaje < umbral or (len(orden) > 1 and puntaje - orden[1][1] < margen):
        return {"puntaje": puntaje}
    return {"id": mejor, "puntaje": puntaje}
