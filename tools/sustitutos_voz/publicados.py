"""What the package indexes offer to the natural voice's install, for the
uv stand-in (tools/herramienta_falsa): each version with its declared
requirements (Requires-Dist), as published, limited to what the install
meets. Packages left out of a list depend on nothing here.

  faster-qwen3-tts 0.3.2   its pyproject.toml at the v0.3.2 tag
  faster-qwen3-tts 0.5.x   its published README: the default install
                           brings qwen-tts-hf, which provides the same
                           qwen_tts package over Transformers 5
  qwen-tts 0.1.1           its pyproject.toml (QwenLM/Qwen3-TTS)
  qwen-tts-hf 0.1.1.post1  transformers>=5.15.1,<6
  transformers 4.57.3      huggingface-hub>=0.34.0,<1.0; 5.x asks for 1.x
  torchaudio               the same torch release (PyTorch's wheels)
"""

# PyPI. Its torch has no local version: on Linux x86_64 it is the CUDA 12.8
# build, not the wheel chosen for this computer.
PYPI = {
    "torch": {"2.8.0": [], "2.9.1": [], "2.10.0": []},
    "torchaudio": {"2.8.0": ["torch==2.8.0"], "2.9.1": ["torch==2.9.1"], "2.10.0": ["torch==2.10.0"]},
    "faster-qwen3-tts": {
        "0.3.2": ["qwen-tts>=0.1.1", "transformers>=4.57,<5", "torch>=2.5.1", "numpy", "soundfile",
                  "huggingface-hub>=0.36.0,<1.0"],
        "0.5.4": ["qwen-tts-hf>=0.1.1.post1", "transformers>=5.15.1,<6", "torch>=2.5.1", "numpy", "soundfile",
                  "huggingface-hub>=1.5.0,<2.0"],
    },
    "qwen-tts": {
        "0.1.1": ["transformers==4.57.3", "accelerate==1.12.0", "gradio", "librosa", "torchaudio", "soundfile",
                  "sox", "onnxruntime", "einops"],
    },
    "qwen-tts-hf": {
        "0.1.1.post1": ["transformers>=5.15.1,<6", "accelerate", "gradio", "librosa", "torchaudio", "soundfile",
                        "sox", "onnxruntime", "einops"],
    },
    "transformers": {
        "4.57.3": ["huggingface-hub>=0.34.0,<1.0", "numpy>=1.17", "tokenizers>=0.22.0,<=0.23.0"],
        "5.15.1": ["huggingface-hub>=1.3.0,<2.0", "numpy>=1.17", "tokenizers>=0.22.0,<=0.23.0"],
        "5.17.0": ["huggingface-hub>=1.3.0,<2.0", "numpy>=1.17", "tokenizers>=0.22.0,<=0.23.0"],
    },
    "huggingface-hub": {"0.34.4": [], "0.35.3": [], "0.36.0": [], "1.5.0": [], "1.7.1": []},
    "accelerate": {"1.12.0": ["numpy>=1.17,<3.0.0", "torch>=2.0.0", "huggingface-hub>=0.21.0"]},
    "tokenizers": {"0.22.1": ["huggingface-hub>=0.16.4,<2.0"]},
    "sherpa-onnx": {"2.0.1": []},
    "numpy": {"2.3.4": []},
    "soundfile": {"0.13.1": []},
    "gradio": {"5.49.1": []},
    "librosa": {"0.11.0": []},
    "sox": {"1.5.0": []},
    "onnxruntime": {"1.23.2": []},
    "einops": {"0.8.1": []},
}


def pytorch(indice):
    """PyTorch's own index for one build ("cu129", "cu126", "cpu"): its
    wheels carry the build as a local version."""
    return {
        "torch": {"2.8.0+" + indice: [], "2.9.1+" + indice: []},
        "torchaudio": {"2.8.0+" + indice: ["torch==2.8.0"], "2.9.1+" + indice: ["torch==2.9.1"]},
    }


# Import packages each distribution puts in the environment.
MODULOS = {
    "torch": ["torch"],
    "qwen-tts": ["qwen_tts"],
    "qwen-tts-hf": ["qwen_tts"],
    "huggingface-hub": ["huggingface_hub"],
    "faster-qwen3-tts": ["faster_qwen3_tts"],
    "sherpa-onnx": ["sherpa_onnx"],
}
