"""The build backend that installs the karvelon module as the project's build made it.

The module's C++ part is built by CMake with the rest of the project (./run.sh or ./test.sh) into
build/python/, beside this file; `python3 -m pip install build/python` then asks this backend for a
wheel, which it packs from the files already built. It needs nothing but the standard library, so it
works offline and in any virtual environment of the Python the module was built for.
"""

import base64
import hashlib
import importlib.machinery
import os
import re
import sys
import sysconfig
import zipfile

NAME = "karvelon"
VERSION = "1.0"
SUMMARY = "The exact rules of the Karvelon referee: a training environment, a batch simulator, an engine kit"
PACKAGE = "karvelon"


def _here():
    return os.path.dirname(os.path.abspath(__file__))


def _tag():
    interpreter = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (interpreter, interpreter, platform)


def _built_for(modules):
    """The Python version the C++ module was built for, as its file name says (_core.cpython-311-...)."""
    for name in modules:
        match = re.match(r"_core\.cpython-(\d)(\d+)-", name)
        if match:
            return "%s.%s" % match.groups()
    return None


def refusal(root, modules, version=sys.version_info[:2], suffixes=importlib.machinery.EXTENSION_SUFFIXES):
    """Why the module in `root` cannot go into this Python (of `version`, loading `suffixes`), or None."""
    running = "%d.%d" % tuple(version[:2])
    built = _built_for(modules)
    if built == running or (built is None and any(name.endswith(s) for name in modules for s in suffixes)):
        return None
    if built is None:
        built_for = "another Python (it has %s)" % (", ".join(modules) or "no _core module")
        other_venv = ""
    else:
        built_for = "Python " + built
        other_venv = "make the virtual environment with Python %s (python%s -m venv ...), or " % (built, built)
    return ("the karvelon module in %s was built for %s, not for this Python %s (%s): %sbuild the project for "
            "this Python (cmake -DPython_EXECUTABLE=%s)" % (root, built_for, running, sys.executable, other_venv,
                                                           sys.executable))


def _package_files():
    root = os.path.join(_here(), PACKAGE)
    if not os.path.isdir(root):
        raise RuntimeError("no karvelon package beside %s: build the project first (./run.sh or ./test.sh)" % _here())
    names = sorted(name for name in os.listdir(root) if os.path.isfile(os.path.join(root, name)))
    modules = [name for name in names if name.startswith("_core.") and not name.endswith(".pyi")]
    problem = refusal(root, modules)
    if problem:
        raise RuntimeError(problem)
    return [(os.path.join(root, name), PACKAGE + "/" + name) for name in names]


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def get_requires_for_build_wheel(config_settings=None):
    _package_files()  # the first question pip asks: refuse another Python before anything is built
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    tag = _tag()
    info = "%s-%s.dist-info" % (NAME, VERSION)
    wheel_name = "%s-%s-%s.whl" % (NAME, VERSION, tag)
    metadata = {
        info + "/METADATA": "Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: >=3.9\n"
        % (NAME, VERSION, SUMMARY),
        info + "/WHEEL": "Wheel-Version: 1.0\nGenerator: karvelon build_backend\nRoot-Is-Purelib: false\nTag: %s\n"
        % tag,
    }
    record = []
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for source, path in _package_files():
            with open(source, "rb") as file:
                data = file.read()
            wheel.writestr(path, data)
            record.append(_record_line(path, data))
        for path, text in metadata.items():
            data = text.encode("utf-8")
            wheel.writestr(path, data)
            record.append(_record_line(path, data))
        record.append(info + "/RECORD,,")
        wheel.writestr(info + "/RECORD", "\n".join(record) + "\n")
    return wheel_name
