"""The documented install command puts the built module into a user's own virtual environment, with no
package index; an engine in that environment plays a match; a virtual environment of another Python
version is refused, naming both versions."""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import build_backend
from conftest import EXAMPLES, PACKAGE_DIR

THIS_VERSION = "%d.%d" % sys.version_info[:2]


def clean_environment():
    env = {key: value for key, value in os.environ.items() if not key.startswith(("PYTHON", "PIP_", "VIRTUAL_ENV"))}
    env["PIP_NO_INDEX"] = "1"  # nothing may come from a package index
    env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    return env


def make_venv(python, folder, env):
    subprocess.run([python, "-m", "venv", str(folder)], check=True, env=env, capture_output=True, timeout=300)
    return str(folder / "bin" / "python")


def pip_install(python, env):
    return subprocess.run([python, "-m", "pip", "install", str(PACKAGE_DIR)], env=env, capture_output=True,
                          text=True, timeout=300)


def test_pip_installs_the_built_module_into_a_virtual_environment(tmp_path, match_program, sample_engine):
    env = clean_environment()
    venv = tmp_path / "env"
    python = make_venv(sys.executable, venv, env)
    install = pip_install(python, env)
    assert install.returncode == 0, install.stdout + install.stderr
    probe = ("import karvelon, karvelon.engine; "
             "print(karvelon.__file__); print(karvelon.simulate(3, ['sample'] * 3, seed=1))")
    run = subprocess.run([python, "-c", probe], env=env, cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    where, scores = run.stdout.splitlines()
    assert where.startswith(str(venv)), where
    assert scores == str(__import__("karvelon").simulate(3, ["sample"] * 3, seed=1))

    # The README's engine in a virtual environment: the environment's Python is the program, no PYTHONPATH.
    record = tmp_path / "match.jsonl"
    played = subprocess.run(
        [match_program, "--seed", "1", "--quiet", "--out", str(record), "--engine", "name=venv", "cmd=" + python,
         "args=" + str(EXAMPLES / "random_engine.py"), "a=" + sample_engine, "b=" + sample_engine],
        env=env, cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert played.returncode == 0, played.stderr
    games = [json.loads(line) for line in record.read_text(encoding="utf-8").splitlines()[1:]]
    assert len(games) == 27 and not [game for game in games if game.get("faults")], played.stdout


@pytest.mark.parametrize("version, refused", [(sys.version_info[:2], False), ((3, sys.version_info[1] + 1), True),
                                              ((sys.version_info[0], 0), True)])
def test_the_backend_takes_only_the_python_version_the_module_was_built_for(version, refused):
    root = PACKAGE_DIR / "karvelon"
    modules = [path.name for path in root.glob("_core.*") if path.suffix != ".pyi"]
    problem = build_backend.refusal(str(root), modules, version=version)
    if not refused:
        assert problem is None
        return
    other = "%d.%d" % version
    assert ("built for Python %s, not for this Python %s" % (THIS_VERSION, other)) in problem, problem


def other_python():
    """A Python of another version than this one, from /usr/bin or pyenv, new enough for pip to install
    from a folder with the backend beside it; None when this machine has none."""
    pyenv = Path(os.environ.get("PYENV_ROOT", Path.home() / ".pyenv")) / "versions"
    candidates = sorted(Path("/usr/bin").glob("python3.*")) + sorted(pyenv.glob("*/bin/python3"))
    for path in candidates:
        if not re.fullmatch(r"python3(\.\d+)?", path.name) or not os.access(path, os.X_OK):
            continue
        asked = subprocess.run([str(path), "-c", "import sys, venv, ensurepip; print('%d.%d' % sys.version_info[:2])"],
                               capture_output=True, text=True, timeout=60)
        version = asked.stdout.strip()
        if asked.returncode == 0 and version != THIS_VERSION and tuple(map(int, version.split("."))) >= (3, 8):
            return str(path), version
    return None


def test_pip_refuses_a_virtual_environment_of_another_python_version(tmp_path):
    found = other_python()
    if found is None:
        pytest.skip("no Python of another version than %s on this machine" % THIS_VERSION)
    other, version = found
    env = clean_environment()
    python = make_venv(other, tmp_path / "env", env)
    install = pip_install(python, env)
    assert install.returncode != 0, install.stdout
    output = install.stdout + install.stderr
    assert ("built for Python %s, not for this Python %s" % (THIS_VERSION, version)) in output, output
    listed = subprocess.run([python, "-m", "pip", "list"], env=env, capture_output=True, text=True, timeout=60)
    assert "karvelon" not in listed.stdout
