"""The documented install command puts the built module into a user's own virtual environment, with no
package index."""

import os
import subprocess
import sys

from conftest import PACKAGE_DIR


def test_pip_installs_the_built_module_into_a_virtual_environment(tmp_path):
    env = {key: value for key, value in os.environ.items() if not key.startswith(("PYTHON", "PIP_", "VIRTUAL_ENV"))}
    env["PIP_NO_INDEX"] = "1"  # nothing may come from a package index
    env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    venv = tmp_path / "env"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True, env=env, timeout=300)
    python = str(venv / "bin" / "python")
    install = subprocess.run([python, "-m", "pip", "install", str(PACKAGE_DIR)], env=env, capture_output=True,
                             text=True, timeout=300)
    assert install.returncode == 0, install.stdout + install.stderr
    probe = ("import karvelon, karvelon.engine; "
             "print(karvelon.__file__); print(karvelon.simulate(3, ['sample'] * 3, seed=1))")
    run = subprocess.run([python, "-c", probe], env=env, cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    where, scores = run.stdout.splitlines()
    assert where.startswith(str(venv)), where
    assert scores == str(__import__("karvelon").simulate(3, ["sample"] * 3, seed=1))
