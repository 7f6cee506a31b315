"""Stand-in for PyTorch: only what the voice service asks of it."""

import os

float32 = "float32"
bfloat16 = "bfloat16"


class OutOfMemoryError(RuntimeError):
    pass


class cuda:
    @staticmethod
    def is_available():
        return os.environ.get("SUSTITUTO_CUDA") == "1"

    @staticmethod
    def is_bf16_supported(including_emulation=True):
        """Real bfloat16 from compute capability 8 on ($SUSTITUTO_CC,
        default 8.6); below it only emulated."""
        if not cuda.is_available():
            return False
        if int(os.environ.get("SUSTITUTO_CC", "8.6").split(".")[0]) >= 8:
            return True
        return bool(including_emulation)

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
