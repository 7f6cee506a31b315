"""Stand-in for huggingface_hub 0.36 (the line transformers 4.57.3 accepts):
the cache layout, offline mode and the errors of snapshot_download and
model_info, as the voice service and the installer use them. The Hub itself
is a folder: $SUSTITUTO_HUB/<org>/<name>/ holds a repository's files; with
no such folder the Hub cannot be reached."""

import hashlib
import os
import re
import shutil

from . import constants
from .errors import LocalEntryNotFoundError, OfflineModeIsEnabled, RepositoryNotFoundError

__version__ = "0.36.2"

REGEX_COMMIT_HASH = re.compile(r"^[0-9a-f]{40}$")


def repo_folder_name(*, repo_id, repo_type):
    return constants.REPO_ID_SEPARATOR.join([repo_type + "s", *repo_id.split("/")])


def _hub(repo_id, url):
    """The repository's folder on the stand-in Hub, or the errors the real
    client raises on the way there."""
    if constants.HF_HUB_OFFLINE:
        raise OfflineModeIsEnabled(
            "Cannot reach %s: offline mode is enabled. To disable it, please unset the `HF_HUB_OFFLINE` "
            "environment variable." % url)
    raiz = os.environ.get("SUSTITUTO_HUB")
    if not raiz or not os.path.isdir(raiz):
        raise ConnectionError("Failed to establish a new connection: [Errno -2] Name or service not known")
    carpeta = os.path.join(raiz, *repo_id.split("/"))
    if not os.path.isdir(carpeta):
        raise RepositoryNotFoundError("404 Client Error. Repository Not Found for url: %s." % url)
    return carpeta


class ModelInfo:
    def __init__(self, repo_id, sha, tags):
        self.id = repo_id
        self.sha = sha
        self.tags = tags
        self.siblings = []


def _firma(carpeta):
    h = hashlib.sha1()
    for base, _, archivos in sorted(os.walk(carpeta)):
        for a in sorted(archivos):
            ruta = os.path.join(base, a)
            h.update(os.path.relpath(ruta, carpeta).encode())
            with open(ruta, "rb") as f:
                h.update(f.read())
    return h.hexdigest()


def model_info(repo_id, *, revision=None, timeout=None, securityStatus=None, files_metadata=False,
               expand=None, token=None):
    carpeta = _hub(repo_id, "%s/api/models/%s" % (constants.ENDPOINT, repo_id))
    return ModelInfo(repo_id, _firma(carpeta), [])


def snapshot_download(repo_id, *, repo_type=None, revision=None, cache_dir=None, local_dir=None,
                      library_name=None, library_version=None, user_agent=None, proxies=None,
                      etag_timeout=constants.DEFAULT_ETAG_TIMEOUT, force_download=False, token=None,
                      local_files_only=False, allow_patterns=None, ignore_patterns=None, max_workers=8,
                      tqdm_class=None, headers=None, endpoint=None, local_dir_use_symlinks="auto",
                      resume_download=None):
    if cache_dir is None:
        cache_dir = constants.HF_HUB_CACHE
    if revision is None:
        revision = constants.DEFAULT_REVISION
    if repo_type is None:
        repo_type = "model"
    if repo_type not in constants.REPO_TYPES:
        raise ValueError("Invalid repo type: %s. Accepted repo types are: %s" % (repo_type, constants.REPO_TYPES))
    almacen = os.path.join(str(cache_dir), repo_folder_name(repo_id=repo_id, repo_type=repo_type))

    origen = None
    error = None
    if not local_files_only:
        try:
            origen = _hub(repo_id, "%s/api/models/%s/revision/%s" % (constants.ENDPOINT, repo_id, revision))
        except (ConnectionError, OfflineModeIsEnabled) as e:
            error = e

    if origen is None:
        commit = revision if REGEX_COMMIT_HASH.match(revision) else None
        referencia = os.path.join(almacen, "refs", revision)
        if commit is None and os.path.exists(referencia):
            with open(referencia) as f:
                commit = f.read()
        if commit is not None:
            instantanea = os.path.join(almacen, "snapshots", commit)
            if os.path.exists(instantanea):
                return instantanea
        if local_files_only:
            raise LocalEntryNotFoundError(
                "Cannot find an appropriate cached snapshot folder for the specified revision on the local disk "
                "and outgoing traffic has been disabled. To enable repo look-ups and downloads online, pass "
                "'local_files_only=False' as input.")
        if isinstance(error, OfflineModeIsEnabled):
            raise LocalEntryNotFoundError(
                "Cannot find an appropriate cached snapshot folder for the specified revision on the local disk "
                "and outgoing traffic has been disabled. To enable repo look-ups and downloads online, set "
                "'HF_HUB_OFFLINE=0' as environment variable.") from error
        raise LocalEntryNotFoundError(
            "An error happened while trying to locate the files on the Hub and we cannot find the appropriate"
            " snapshot folder for the specified revision on the local disk. Please check your internet connection"
            " and try again.") from error

    commit = _firma(origen)
    instantanea = os.path.join(almacen, "snapshots", commit)
    shutil.copytree(origen, instantanea, dirs_exist_ok=True)
    os.makedirs(os.path.join(almacen, "refs"), exist_ok=True)
    with open(os.path.join(almacen, "refs", revision), "w") as f:
        f.write(commit)
    return instantanea
