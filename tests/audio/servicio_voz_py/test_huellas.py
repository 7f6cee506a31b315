"""Who speaks, through the service's own voice-print code: two people of
espeak-ng voices introduce themselves (their prints are enrolled as the room
enrols them) and then make four remarks each; no remark is put under the
other's name."""

import base64
import os
import shutil
import subprocess
import tempfile
import unittest
import uuid

import numpy as np

from servicio_voz import huellas
from servicio_voz.configuracion import Configuracion

PRESENTACIONES = ("Me llamo Ana y soy diseñadora.", "Me llamo Pedro y soy programador.")
FRASES = (
    "Creo que el botón debería ser azul.",
    "Sí, y la tipografía más grande.",
    "Podemos revisarlo mañana por la tarde.",
    "Me parece bien, lo dejamos así.",
)


def decir(texto, opciones):
    """espeak-ng's speech as the room records it: 16 kHz mono float."""
    with tempfile.TemporaryDirectory() as carpeta:
        wav = os.path.join(carpeta, "habla.wav")
        subprocess.run(["espeak-ng", *opciones, "-w", wav, texto], check=True, capture_output=True)
        crudo = subprocess.run(
            ["sox", wav, "-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32", "-t", "raw", "-", "norm", "-6"],
            check=True,
            capture_output=True,
        ).stdout
    return np.frombuffer(crudo, dtype="<f4")


def cuerpo(audio, **campos):
    return {"audio": base64.b64encode(np.asarray(audio, dtype="<f4").tobytes()).decode(), **campos}


@unittest.skipUnless(shutil.which("espeak-ng") and shutil.which("sox"), "sin espeak-ng o sox")
class ParesDeVoces(unittest.TestCase):
    # Two voices as (espeak-ng options of the first, of the second), and
    # whether the print must tell them apart at least now and then.
    PARES = {
        "hombre y hombre": (["-v", "es+m1"], ["-v", "es+m3"], False),
        "hombre y hombre, otra variante": (["-v", "es+m2"], ["-v", "es-419"], False),
        "mujer y mujer": (["-v", "es+f1"], ["-v", "es+f2"], False),
        "hombre y mujer": (["-v", "es+m3"], ["-v", "es+f3"], True),
        "hombre y mujer latinoamericanos": (["-v", "es-419"], ["-v", "es-419+f1"], True),
        "la misma voz, grave y aguda": (["-v", "es", "-p", "30"], ["-v", "es", "-p", "70"], False),
        "la misma voz, lenta y rápida": (["-v", "es", "-s", "130"], ["-v", "es", "-s", "230"], False),
        "grave y lenta, aguda y rápida": (
            ["-v", "es+m1", "-p", "35", "-s", "140"],
            ["-v", "es+f4", "-p", "65", "-s", "210"],
            True,
        ),
    }

    def test_nadie_a_nombre_ajeno(self):
        for nombre, (primera, segunda, distintas) in self.PARES.items():
            with self.subTest(nombre), tempfile.TemporaryDirectory() as carpeta:
                conf = Configuracion.desde_entorno({"ZUVIIA_VOZ_DIR": carpeta}, carpeta)
                motor = huellas.HuellaMfcc()
                gente = [(str(uuid.uuid4()).upper(), voz) for voz in (primera, segunda)]
                for (ident, voz), presentacion in zip(gente, PRESENTACIONES):
                    respuesta = huellas.registrar(conf, cuerpo(decir(presentacion, voz), id=ident), motor)
                    self.assertEqual(respuesta, {"ok": True})
                candidatos = [ident for ident, _ in gente]
                nombradas = 0
                for ident, voz in gente:
                    for frase in FRASES:
                        r = huellas.identificar(conf, cuerpo(decir(frase, voz), candidatos=candidatos), motor)
                        self.assertIn(r.get("id", ident), (ident,), f"«{frase}» a nombre ajeno ({r['puntaje']:.2f})")
                        nombradas += "id" in r
                if distintas:
                    self.assertGreaterEqual(nombradas, 4, "dos voces bien distintas casi nunca se nombran")


class Eleccion(unittest.TestCase):
    def test_umbral_y_margen(self):
        casos = [
            ({}, {}),
            ({"a": 0.95}, {"id": "a", "puntaje": 0.95}),
            ({"a": 0.85}, {"puntaje": 0.85}),
            ({"a": 0.96, "b": 0.90}, {"id": "a", "puntaje": 0.96}),
            # Pedro's remark against Ana's print: too close to tell.
            ({"a": 0.94, "b": 0.92}, {"puntaje": 0.94}),
            ({"b": 0.90, "a": 0.96}, {"id": "a", "puntaje": 0.96}),
        ]
        for puntajes, esperada in casos:
            with self.subTest(puntajes):
                self.assertEqual(huellas.elegir(puntajes, 0.90, 0.05), esperada)


if __name__ == "__main__":
    unittest.main()
