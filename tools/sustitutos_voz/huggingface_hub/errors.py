"""The errors of huggingface_hub that its callers catch."""


class OfflineModeIsEnabled(ConnectionError):
    """Raised when a request is made but `HF_HUB_OFFLINE=1` is set as environment variable."""


class RepositoryNotFoundError(OSError):
    pass


class LocalEntryNotFoundError(FileNotFoundError, ValueError):
    pass
