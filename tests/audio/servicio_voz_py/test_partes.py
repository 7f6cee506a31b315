"""The voice service's pure parts, without a model or a server."""

import contextlib
import io
import json
import os
import re
import tempfile
import unittest

import numpy as np

from servicio_voz import comun, diseno, habla, huellas, principal
from servicio_voz.configuracion import Configuracion


class Frases(unittest.TestCase):
    # Every piece is short, the first shorter, and the text is all there
    # in order, cut only between words: a word longer than a piece goes
    # whole ("vei nte" would be said as two words).
    def test_trozos(self):
        enlace = "https://ejemplo.com/" + "x" * 60
        casos = {
            "dos frases": "Hola. ¿Qué tal estás hoy?",
            "comas": "Uno, dos, tres, cuatro, cinco, seis, siete, ocho, nueve, diez. " * 4,
            "sin comas": "El proyecto tiene tres archivos que conviene revisar antes de seguir porque el "
                         "segundo usa una versión vieja de la biblioteca y el tercero no compila desde la "
                         "semana pasada cuando cambiamos el compilador por uno más nuevo que pide otra cosa",
            "una palabra larga": "a" * 150,
            "una palabra larga al empezar": enlace + " es la dirección que falta en el archivo de veinte líneas.",
        }
        for nombre, texto in casos.items():
            with self.subTest(nombre):
                partes = habla.frases(texto)
                self.assertEqual(" ".join(partes).split(), texto.split())
                for i, p in enumerate(partes):
                    self.assertEqual(p, p.strip())
                    if " " in p:
                        # The first piece speaks soon: a raised limit shows here.
                        self.assertLessEqual(len(p), 60 if i == 0 else 120)
                    else:
                        self.assertTrue(p in texto.split(), p)

    def test_corta_antes_de_una_conjuncion(self):
        partes = habla.frases("Revisé los archivos del proyecto entero esta mañana porque el compilador "
                              "falló de nuevo")
        self.assertTrue(partes[1].startswith("porque "), partes)

    def test_tope_de_tokens(self):
        # Twice the sentence at 14 letters a second, plus 2 s, at 12.5 a second.
        self.assertEqual(habla.tokens_para(""), 25)
        self.assertEqual(habla.tokens_para("x" * 140), 275)


class Memoria(unittest.TestCase):
    # A refusal never shows the same figure for what is needed and what
    # is free.
    def test_nunca_iguales(self):
        for necesita, libre in ((5.4e9, 5.36e9), (5.0e9, 4.96e9), (10.8e9, 2.0e9)):
            with self.subTest(necesita=necesita, libre=libre):
                a, b = diseno.gb_para(necesita, libre)
                self.assertNotEqual(a, b)
                self.assertGreater(float(a.replace(",", ".")), float(b.replace(",", ".")))


class Rasgos(unittest.TestCase):
    def test_region_genero_acento(self):
        casos = [
            ("Voz de mujer mexicana", {"region": "es-419", "genero": "f", "acento": "mexicano"}),
            ("Un señor de España", {"region": "es", "genero": "m"}),
            ("Español latinoamericano neutro", {"region": "es-419"}),
            ("Voz grave", {"region": "es-419"}),
        ]
        for descripcion, esperado in casos:
            with self.subTest(descripcion):
                self.assertEqual(diseno.rasgos(descripcion), esperado)
        self.assertEqual(diseno.instruccion(" Voz de chico argentino "),
                         "Voz de chico argentino (Latin American Spanish accent, Rioplatense (Argentina, Uruguay) "
                         "accent, male voice.)")


class Configuracion_(unittest.TestCase):
    def test_desde_el_entorno(self):
        conf = Configuracion.desde_entorno({"ZUVIIA_VOZ_DIR": "/v", "ZUVIIA_TOKEN": "t", "ZUVIIA_DISENO": "0"}, "/r")
        self.assertEqual((conf.token, conf.modelo, conf.disenar), ("t", "Qwen/Qwen3-TTS-12Hz-0.6B-Base", False))
        self.assertEqual(conf.referencia, "/v/referencia.wav")
        self.assertEqual(conf.modelo_huella, "/v/modelos/huella_voz.onnx")
        self.assertEqual(conf.grabacion_basica, "/r/voz_zuvi.wav")
        self.assertTrue(Configuracion.desde_entorno({}, "/r").disenar)


class VozDisenada(unittest.TestCase):
    # The designed voice holds only over the reference it was made on, and
    # only with its audio.
    def test_vigente(self):
        with tempfile.TemporaryDirectory() as d:
            conf = Configuracion.desde_entorno({"ZUVIIA_VOZ_DIR": d}, d)
            comun.escribir_wav(conf.referencia, np.zeros(100), 24000)
            comun.escribir_wav(conf.diseno_wav, np.zeros(100), 24000)
            with open(conf.diseno, "w") as f:
                json.dump({"texto": "Hola.", "referencia": diseno.firma_referencia(conf)}, f)
            self.assertEqual(diseno.diseno_vigente(conf), "Hola.")
            self.assertEqual(os.listdir(d).count("diseno.wav.tmp"), 0)
            comun.escribir_wav(conf.referencia, np.zeros(200), 24000)
            self.assertIsNone(diseno.diseno_vigente(conf))
            with open(conf.diseno, "w") as f:
                f.write("{roto")
            self.assertIsNone(diseno.diseno_vigente(conf))


class Audio(unittest.TestCase):
    # Chunk by chunk the resampling is the same as in one go.
    def test_remuestreo_sin_saltos(self):
        x = np.sin(np.arange(22050) * 0.01).astype(np.float32)
        entera = habla.Remuestreo().trozo(x)
        r = habla.Remuestreo()
        trozos = np.concatenate([r.trozo(x[i:i + 1000]) for i in range(0, len(x), 1000)])
        self.assertEqual(len(trozos), len(entera))
        self.assertLess(np.max(np.abs(trozos - entera)), 1e-5)
        self.assertEqual(len(comun.a_24k(x, 22050)), 24000)

    # The same voice matches itself over the threshold, another does not.
    def test_huella_mfcc(self):
        t = np.arange(16000) / 16000.0
        grave = huellas.huella_mfcc(np.sin(2 * np.pi * 120 * t) + 0.3 * np.sin(2 * np.pi * 240 * t))
        grave2 = huellas.huella_mfcc(np.sin(2 * np.pi * 121 * t) + 0.3 * np.sin(2 * np.pi * 242 * t))
        aguda = huellas.huella_mfcc(np.sin(2 * np.pi * 900 * t) + 0.3 * np.sin(2 * np.pi * 2700 * t))
        self.assertGreater(huellas.similitud(grave, grave2), huellas.UMBRAL_HUELLA)
        self.assertLess(huellas.similitud(grave, aguda), huellas.UMBRAL_HUELLA)
        self.assertIsNone(huellas.huella_mfcc(np.zeros(16000)))

    def test_peticion_de_huella_mala(self):
        for cuerpo in ({"audio": "no es base64!"}, {"audio": "AAA="}, {"audio": ""}):
            with self.subTest(cuerpo=cuerpo):
                with self.assertRaises(comun.ErrorPeticion) as e:
                    huellas.audio_de(cuerpo)
                self.assertEqual(e.exception.estado, 400)
        with self.assertRaises(comun.ErrorPeticion):
            huellas.uuid_de("../../etc/passwd")


if __name__ == "__main__":
    unittest.main()


class Arranque(unittest.TestCase):
    # A voice-print model that does not load leaves the prints on MFCC and
    # says why, in a notice the application writes to its log.
    def test_huellas_que_no_cargan_se_avisan(self):
        with tempfile.TemporaryDirectory() as d:
            conf = Configuracion.desde_entorno({"ZUVIIA_VOZ_DIR": d}, d)
            os.makedirs(os.path.dirname(conf.modelo_huella))
            with open(conf.modelo_huella, "w") as f:
                f.write("no es un modelo")
            motores = principal.Motores(conf)
            salida = io.StringIO()
            with contextlib.redirect_stdout(salida):
                motores.cargar()
        self.assertIsInstance(motores.huellas, huellas.HuellaMfcc)
        avisos = [l for l in salida.getvalue().splitlines() if l.startswith("AVISO=")]
        self.assertEqual(len(avisos), 1, salida.getvalue())
        self.assertRegex(avisos[0], r"^AVISO=las huellas de voz usan MFCC: su modelo no cargó \(\w+\)$")
