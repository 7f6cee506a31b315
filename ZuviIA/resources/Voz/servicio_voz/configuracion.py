"""Dónde está cada cosa del servicio y qué modelos usa: se arma una vez en
main(), desde el entorno con que la aplicación o el instalador lo lanzan."""

import os
from dataclasses import dataclass


@dataclass(frozen=True)
class Configuracion:
    voz_dir: str
    token: str
    modelo: str
    modelo_diseno: str
    # El instalador lo apaga donde el modelo de diseño no cabe en memoria.
    disenar: bool
    # La carpeta del servicio, con la grabación de la voz básica.
    recursos: str

    @classmethod
    def desde_entorno(cls, entorno, recursos):
        return cls(voz_dir=entorno.get("ZUVIIA_VOZ_DIR", os.getcwd()),
                   token=entorno.get("ZUVIIA_TOKEN", ""),
                   modelo=entorno.get("ZUVIIA_MODELO", "Qwen/Qwen3-TTS-12Hz-0.6B-Base"),
                   modelo_diseno=entorno.get("ZUVIIA_MODELO_DISENO", "Qwen/Qwen3-TTS-12Hz-1.7B-VoiceDesign"),
                   disenar=entorno.get("ZUVIIA_DISENO") != "0",
                   recursos=recursos)

    def en(self, *partes):
        return os.path.join(self.voz_dir, *partes)

    @property
    def huellas(self):
        return self.en("huellas")

    @property
    def diseno(self):
        return self.en("diseno.json")

    @property
    def diseno_wav(self):
        return self.en("diseno.wav")

    @property
    def referencia(self):
        return self.en("referencia.wav")

    @property
    def referencia_txt(self):
        return self.en("referencia.txt")

    # La voz por defecto de la voz natural, diseñada una vez al instalarla.
    @property
    def original(self):
        return self.en("voz_original.wav")

    @property
    def original_txt(self):
        return self.en("voz_original.txt")

    @property
    def modelo_huella(self):
        return self.en("modelos", "huella_voz.onnx")

    @property
    def grabacion_basica(self):
        return os.path.join(self.recursos, "voz_zuvi.wav")
