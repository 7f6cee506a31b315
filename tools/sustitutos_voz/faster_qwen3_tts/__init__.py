"""Stand-in for faster-qwen3-tts 0.3.2's FasterQwen3TTS (the torch backend)
over the qwen-tts stand-in: from_pretrained() refuses anything but a CUDA
device and builds the graphs without capturing them; warmup() captures
them, and a generation before it captures them itself (as the real
_prepare_generation does); generate_voice_clone_streaming() is a generator
that makes each chunk of chunk_size codec steps only when it is asked for
the next one, refuses a prompt longer than the static cache
("Input is too long") and stops where the cache ends."""

import os
import time

import torch
from qwen_tts import IDIOMAS, MAX_NEW_TOKENS, MUESTRAS_POR_TOKEN, Qwen3TTSModel, _muestras, _notar, _pasos, _tono

# As if the package were not installed.
if os.environ.get("SUSTITUTO_SIN_TROZOS") == "1":
    raise ImportError("No module named 'faster_qwen3_tts'", name="faster_qwen3_tts")

__version__ = "0.3.2"
BACKENDS = ("torch", "ggml", "qwentts")


def _puerta():
    """With $SUSTITUTO_PUERTA, the chunks after the first wait for that
    file, so a test can tell the first chunk left before the rest was made."""
    ruta = os.environ.get("SUSTITUTO_PUERTA")
    limite = time.monotonic() + 60
    while ruta and not os.path.exists(ruta) and time.monotonic() < limite:
        time.sleep(0.01)


def _tokens_texto(texto):
    # About one token per three characters, plus the chat template's own.
    return -(-len(texto or "") // 3)


PLANTILLA = 10


class FasterQwen3TTS:
    def __init__(self, base_model, device, dtype, max_seq_len):
        self.model = base_model
        self.device = device
        self.dtype = dtype
        self.max_seq_len = max_seq_len
        self.sample_rate = 24000
        self._warmed_up = False

    def warmup(self, prefill_len=100):
        """Captures the predictor's and the talker's CUDA graphs: it takes
        $SUSTITUTO_CAPTURA_MS, and with SUSTITUTO_CAPTURA_FALLA=1 it fails
        every time, as capture does on some cards and drivers."""
        if self._warmed_up:
            return
        demora = int(os.environ.get("SUSTITUTO_CAPTURA_MS", "0"))
        if demora:
            time.sleep(demora / 1000.0)
        _notar({"captura": prefill_len}, "capturas.jsonl")
        if os.environ.get("SUSTITUTO_CAPTURA_FALLA") == "1":
            raise RuntimeError("CUDA error: operation not permitted when stream is capturing")
        self._warmed_up = True

    @classmethod
    def from_pretrained(cls, model_name, device="cuda", dtype=torch.bfloat16, attn_implementation="sdpa",
                        max_seq_len=2048, backend="torch", quant="BF16", gguf_talker_path=None, gguf_codec_path=None,
                        qwentts_library_path=None, qwentts_use_fa=True, qwentts_clamp_fp16=False,
                        qwentts_ref_cache_dir=None, cache_dir=None, local_files_only=False):
        if backend not in BACKENDS:
            raise ValueError("Unsupported backend %r. Expected 'torch', 'ggml', or 'qwentts'." % backend)
        if backend != "torch":
            # The GGML runtime is an optional extra the install never adds.
            raise ImportError("No module named 'qwentts_cpp'", name="qwentts_cpp")
        if not device.startswith("cuda") or not torch.cuda.is_available():
            raise ValueError("CUDA graphs require CUDA device")
        if os.environ.get("SUSTITUTO_TROZOS_SIN_MEMORIA") == "1":
            # The talker's static cache is allocated with the graphs.
            raise torch.OutOfMemoryError("CUDA out of memory. Tried to allocate 512.00 MiB")
        base = Qwen3TTSModel.from_pretrained(model_name, device_map=device, torch_dtype=dtype,
                                             attn_implementation=attn_implementation)
        return cls(base, device, dtype, max_seq_len)

    def _prompt(self, ref_audio, ref_text, xvec_only, voice_clone_prompt):
        """The voice's frequency and the prompt's length in tokens: the
        reference's codec frames and its text in ICL mode."""
        if voice_clone_prompt is not None:
            if isinstance(voice_clone_prompt, list):
                if len(voice_clone_prompt) != 1:
                    raise ValueError("voice_clone_prompt must have length 1, got %d" % len(voice_clone_prompt))
                item = voice_clone_prompt[0]
                if item.icl_mode and not (item.ref_text or ref_text):
                    raise ValueError("ref_text is required when voice_clone_prompt uses ICL mode.")
                if not item.icl_mode:
                    return item.ref_spk_embedding, 0
                return item.ref_spk_embedding, len(item.ref_code) + _tokens_texto(item.ref_text or ref_text)
            if "ref_spk_embedding" not in voice_clone_prompt:
                raise ValueError("voice_clone_prompt missing required keys: ['ref_spk_embedding']. "
                                 "Expected keys: ['ref_spk_embedding']")
            return voice_clone_prompt["ref_spk_embedding"][0], 0
        if ref_audio is None:
            raise ValueError("ref_audio is required when voice_clone_prompt is not provided")
        return self._prompt(None, ref_text, xvec_only,
                            self.model.create_voice_clone_prompt(ref_audio=ref_audio, ref_text=ref_text or None,
                                                                 x_vector_only_mode=xvec_only))

    def generate_voice_clone_streaming(self, text, language, ref_audio=None, ref_text="", max_new_tokens=2048,
                                       min_new_tokens=2, temperature=0.9, top_k=50, top_p=1.0, do_sample=True,
                                       repetition_penalty=1.05, chunk_size=12, xvec_only=False,
                                       non_streaming_mode=None, append_silence=True, parity_mode=False,
                                       instruct=None, ref_spk=None, ref_rvq=None, ref_spk_emb=None, ref_codes=None,
                                       voice_clone_prompt=None):
        # A generator: nothing below runs until the first chunk is asked for.
        if any(v is not None for v in (ref_spk, ref_rvq, ref_spk_emb, ref_codes)):
            raise NotImplementedError("ref_spk/ref_rvq cached qwentts.cpp references require backend='ggml'. "
                                      "Use voice_clone_prompt for precomputed prompts with the torch backend.")
        if str(language).lower() not in IDIOMAS:
            raise NotImplementedError("Language %s not implemented" % language)
        frecuencia, referencia = self._prompt(ref_audio, ref_text, xvec_only, voice_clone_prompt)
        if not self._warmed_up:
            self.warmup()
        prefill = PLANTILLA + referencia + _tokens_texto(text)
        if prefill > self.max_seq_len:
            raise RuntimeError("Input is too long: prefill has %d tokens but max_seq_len=%d. "
                               "Use shorter text or shorter reference audio." % (prefill, self.max_seq_len))
        # The decode loop ends where the static cache does.
        limite = min(max_new_tokens or MAX_NEW_TOKENS, self.max_seq_len - 1 - prefill)
        _notar({"texto": text, "max_new_tokens": max_new_tokens, "chunk_size": chunk_size}, "generaciones.jsonl")
        demora = int(os.environ.get("SUSTITUTO_DEMORA_MS", "0"))
        if demora:
            time.sleep(demora / 1000.0)
        total = _muestras(text, limite) // MUESTRAS_POR_TOKEN
        hechos = 0
        inicio = time.monotonic()
        while hechos < total:
            if hechos:
                _puerta()
            pasos = min(chunk_size, total - hechos)
            _pasos(pasos)
            hechos += pasos
            _notar({"trozo": hechos}, "trozos.jsonl")
            timing = {"chunk_steps": pasos, "total_steps_so_far": hechos,
                      "elapsed": time.monotonic() - inicio}
            yield _tono(frecuencia, pasos * MUESTRAS_POR_TOKEN), self.sample_rate, timing
