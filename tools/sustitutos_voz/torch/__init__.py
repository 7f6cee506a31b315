"""Stand-in for PyTorch: only what the voice service asks of it."""

import os

float32 = "float32"
bfloat16 = "bfloat16"


class cuda:
    @staticmethod
    def is_available():
        return os.environ.get("SUSTITUTO_CUDA") == "1"

    @staticmethod
    def empty_cache():
        pass

    @staticmethod
    def mem_get_info(device=None):
        """(free, total) bytes of the card; without CUDA the real one fails
        as it does on a CPU-only build."""
        if not cuda.is_available():
            raise AssertionError("Torch not compiled with CUDA enabled")
        total = int(os.environ.get("SUSTITUTO_GPU_MB", "24000")) * 1000000
        libre = int(os.environ.get("SUSTITUTO_GPU_LIBRE_MB", str(total // 1000000))) * 1000000
        return libre, total
