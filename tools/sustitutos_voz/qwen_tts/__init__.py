"""Stand-in for qwen-tts 0.1.1's Qwen3TTSModel with a known tone for a voice.

It loads as the real one does over transformers 4.57.3: a folder must hold
config.json, speech_tokenizer/config.json, generation_config.json and the
weights; a Hub name goes through the tokenizer's look-up of the model on
the Hub, which offline mode refuses. Keyword arguments the real call chain
would not take are refused, and generation arguments are limited to those
the real generate() reads."""

import json
import os
import time
from dataclasses import dataclass
from typing import Optional

import numpy as np

import huggingface_hub

TASA = 24000
# The 12 Hz tokenizer: one codec frame is 80 ms of audio.
MUESTRAS_POR_TOKEN = 1920
FRAMES_POR_SEGUNDO = 12.5
IDIOMAS = {"auto", "chinese", "english", "japanese", "korean", "german", "french", "russian",
           "portuguese", "spanish", "italian"}
# What AutoModel.from_pretrained and Qwen3TTSForConditionalGeneration take.
CARGA = {"device_map", "dtype", "torch_dtype", "attn_implementation", "cache_dir", "force_download",
         "local_files_only", "token", "revision", "use_safetensors", "low_cpu_mem_usage", "config"}
GENERACION = {"do_sample", "top_k", "top_p", "temperature", "repetition_penalty", "subtalker_dosample",
              "subtalker_top_k", "subtalker_top_p", "subtalker_temperature", "max_new_tokens", "eos_token_id"}
MAX_NEW_TOKENS = 2048


def _voz_dir():
    return os.environ.get("ZUVIIA_VOZ_DIR", ".")


def _notar(objeto, archivo="sustituto.jsonl"):
    with open(os.path.join(_voz_dir(), archivo), "a") as f:
        f.write(json.dumps(objeto, ensure_ascii=False) + "\n")


def _muestras(texto, limite):
    # A runaway generation runs until its token limit.
    if os.environ.get("SUSTITUTO_DESBOCADO") == "1":
        return limite * MUESTRAS_POR_TOKEN
    return min(int(TASA * 0.06 * max(1, len(texto))), limite * MUESTRAS_POR_TOKEN)


def _pasos(n):
    """The time of n codec steps, $SUSTITUTO_PASO_MS each."""
    paso = int(os.environ.get("SUSTITUTO_PASO_MS", "0"))
    if paso and n:
        time.sleep(n * paso / 1000.0)


def _tono(frecuencia, n):
    t = np.arange(n) / TASA
    return (0.5 * np.sin(2 * np.pi * frecuencia * t)).astype(np.float32)


def _rechazar(metodo, kwargs, validos):
    for nombre in kwargs:
        if nombre not in validos:
            raise TypeError("%s() got an unexpected keyword argument '%s'" % (metodo, nombre))


def _archivo(carpeta, relativo):
    ruta = os.path.join(carpeta, relativo)
    if not os.path.isfile(ruta):
        raise OSError("%s does not appear to have a file named %s." % (carpeta, relativo))
    return ruta


@dataclass
class VoiceClonePromptItem:
    ref_code: Optional[object]
    ref_spk_embedding: object
    x_vector_only_mode: bool
    icl_mode: bool
    ref_text: Optional[str] = None


class Qwen3TTSModel:
    def __init__(self, carpeta, tipo):
        self.carpeta = carpeta
        self.tipo = tipo

    @classmethod
    def from_pretrained(cls, pretrained_model_name_or_path, **kwargs):
        _rechazar("Qwen3TTSForConditionalGeneration.__init__", kwargs, CARGA)
        ruta = pretrained_model_name_or_path
        if not os.path.isdir(ruta):
            # The model resolves through the cache (or a download) ...
            ruta = huggingface_hub.snapshot_download(
                pretrained_model_name_or_path, local_files_only=bool(kwargs.get("local_files_only")))
            # ... and then the processor asks the Hub about the name.
            huggingface_hub.model_info(pretrained_model_name_or_path)
        with open(_archivo(ruta, "config.json")) as f:
            config = json.load(f)
        if config.get("model_type") != "qwen3_tts":
            raise ValueError("Unrecognized model in %s." % ruta)
        _archivo(ruta, "speech_tokenizer/config.json")
        _archivo(ruta, "generation_config.json")
        if not os.path.isfile(os.path.join(ruta, "model.safetensors")):
            raise OSError("Error no file named pytorch_model.bin, model.safetensors, tf_model.h5, model.ckpt.index "
                          "or flax_model.msgpack found in directory %s." % ruta)
        _notar({"cargado": pretrained_model_name_or_path, "device_map": kwargs.get("device_map"),
                "dtype": kwargs.get("dtype", kwargs.get("torch_dtype"))})
        return cls(ruta, config.get("tts_model_type"))

    def _generar(self, metodo, texto, idioma, kwargs):
        _rechazar(metodo, kwargs, GENERACION)
        if str(idioma or "auto").lower() not in IDIOMAS:
            raise ValueError("Unsupported languages: [%r]." % idioma)
        limite = kwargs.get("max_new_tokens") or MAX_NEW_TOKENS
        _notar({"texto": texto, "max_new_tokens": kwargs.get("max_new_tokens")}, "generaciones.jsonl")
        demora = int(os.environ.get("SUSTITUTO_DEMORA_MS", "0"))
        if demora:
            time.sleep(demora / 1000.0)
        n = _muestras(texto, limite)
        # The whole sentence is made before anything is returned.
        _pasos(n // MUESTRAS_POR_TOKEN)
        return n

    def create_voice_clone_prompt(self, ref_audio, ref_text=None, x_vector_only_mode=False):
        if self.tipo != "base":
            raise ValueError("does not support create_voice_clone_prompt")
        if not x_vector_only_mode and not ref_text:
            raise ValueError("ref_text is required when x_vector_only_mode=False (ICL mode). Bad index=0")
        if isinstance(ref_audio, np.ndarray):
            raise ValueError("For numpy waveform input, pass a tuple (audio, sr).")
        if not (isinstance(ref_audio, tuple) and len(ref_audio) == 2 and isinstance(ref_audio[0], np.ndarray)):
            raise TypeError("Unsupported audio input type: %s" % type(ref_audio))
        wav, tasa = ref_audio
        espectro = np.abs(np.fft.rfft(wav))
        espectro[0] = 0
        frecuencia = float(np.argmax(espectro)) * tasa / len(wav)
        # ICL mode keeps the reference's codec frames (the real ref_code is
        # a tensor of them, 16 codebooks each).
        codigos = None
        if not x_vector_only_mode:
            codigos = np.zeros((int(np.ceil(len(wav) / tasa * FRAMES_POR_SEGUNDO)), 16), dtype=np.int64)
        sonido = np.flatnonzero(np.abs(wav) > 1e-4)
        final = len(wav) - (sonido[-1] + 1 if len(sonido) else 0)
        _notar({"segundos": len(wav) / tasa, "silencio_final": final / tasa, "icl": not x_vector_only_mode},
               "prompts.jsonl")
        return [VoiceClonePromptItem(codigos, frecuencia, bool(x_vector_only_mode), not x_vector_only_mode, ref_text)]

    def generate_voice_clone(self, text, language=None, ref_audio=None, ref_text=None, x_vector_only_mode=False,
                             voice_clone_prompt=None, non_streaming_mode=False, **kwargs):
        if self.tipo != "base":
            raise ValueError("does not support generate_voice_clone")
        if voice_clone_prompt is None:
            if ref_audio is None:
                raise ValueError("Either `voice_clone_prompt` or `ref_audio` must be provided.")
            voice_clone_prompt = self.create_voice_clone_prompt(ref_audio, ref_text, x_vector_only_mode)
        n = self._generar("generate_voice_clone", text, language, kwargs)
        return [_tono(voice_clone_prompt[0].ref_spk_embedding, n)], TASA

    def generate_voice_design(self, text, instruct, language=None, non_streaming_mode=True, **kwargs):
        if self.tipo != "voice_design":
            raise ValueError("does not support generate_voice_design")
        _notar({"instruct": instruct, "language": language})
        n = self._generar("generate_voice_design", text, language, kwargs)
        return [_tono(150 + sum(map(ord, instruct)) % 300, n)], TASA
