"""The cache and offline settings, read from the environment at import as
the real package does."""

import os

ENV_VARS_TRUE_VALUES = {"1", "ON", "YES", "TRUE"}
DEFAULT_REVISION = "main"
DEFAULT_ETAG_TIMEOUT = 10
REPO_ID_SEPARATOR = "--"
REPO_TYPES = [None, "model", "dataset", "space"]
ENDPOINT = os.getenv("HF_ENDPOINT", "https://huggingface.co").rstrip("/")


def _is_true(value):
    return value is not None and value.upper() in ENV_VARS_TRUE_VALUES


default_home = os.path.join(os.path.expanduser("~"), ".cache")
HF_HOME = os.path.expandvars(os.path.expanduser(
    os.getenv("HF_HOME", os.path.join(os.getenv("XDG_CACHE_HOME", default_home), "huggingface"))))
default_cache_path = os.path.join(HF_HOME, "hub")
HUGGINGFACE_HUB_CACHE = os.getenv("HUGGINGFACE_HUB_CACHE", default_cache_path)
HF_HUB_CACHE = os.path.expandvars(os.path.expanduser(os.getenv("HF_HUB_CACHE", HUGGINGFACE_HUB_CACHE)))
HF_HUB_OFFLINE = _is_true(os.environ.get("HF_HUB_OFFLINE") or os.environ.get("TRANSFORMERS_OFFLINE"))
