"""The Debian packages as an organiser gets them: made by cpack from this build, installed, and the README's
unattended match played with the programs the PATH finds.

Run as root with CI=true the packages are installed for real with apt-get and purged afterwards (unless a
karvelon package was installed before, which is left alone); otherwise they are unpacked with dpkg-deb
into a folder whose usr/bin leads the PATH."""

import json
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

BUILD = Path(os.environ.get("KARVELON_BUILD_DIR", ""))
SOURCE = Path(os.environ.get("KARVELON_SOURCE_DIR", ""))
PACKAGES = ("karvelon", "karvelon-seat")
ORGANISER_PROGRAMS = ("karvelon", "karvelon-match", "karvelon-view", "karvelon-deals", "karvelon-keys",
                      "karvelon-sample-engine", "karvelon-search-engine")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


def installed(package):
    status = run(["dpkg-query", "-W", "-f=${Status}", package])
    return status.returncode == 0 and "install ok installed" in status.stdout


@pytest.fixture(scope="module")
def debs(tmp_path_factory):
    if not (BUILD / "CPackConfig.cmake").is_file():
        pytest.fail("KARVELON_BUILD_DIR names no configured build (run the tests through ctest)")
    folder = tmp_path_factory.mktemp("packages")
    made = run([os.environ.get("KARVELON_CPACK", "cpack"), "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"),
                "-B", str(folder)], cwd=BUILD)
    assert made.returncode == 0, made.stdout + made.stderr
    debs = {}
    for deb in folder.glob("*.deb"):
        name = run(["dpkg-deb", "-f", str(deb), "Package"]).stdout.strip()
        debs[name] = deb
    assert sorted(debs) == sorted(PACKAGES), made.stdout
    return debs


@pytest.fixture(scope="module")
def machine(debs, tmp_path_factory):
    """(the root the packages are in, the environment that finds their programs and module)"""
    env = {key: value for key, value in os.environ.items() if not key.startswith("PYTHON")}
    system = (os.environ.get("CI") == "true" and os.geteuid() == 0 and shutil.which("apt-get")
              and not any(installed(package) for package in PACKAGES))
    if system:
        apt = dict(env, DEBIAN_FRONTEND="noninteractive")
        done = run(["apt-get", "install", "-y", "--no-install-recommends", *map(str, debs.values())], env=apt)
        try:
            assert done.returncode == 0, done.stdout + done.stderr
            yield Path("/"), env
        finally:
            purged = run(["dpkg", "--purge", *PACKAGES], env=apt)
            assert purged.returncode == 0, purged.stdout + purged.stderr
        return
    root = tmp_path_factory.mktemp("root")
    for deb in debs.values():
        unpacked = run(["dpkg-deb", "-x", str(deb), str(root)])
        assert unpacked.returncode == 0, unpacked.stderr
    env["PATH"] = "%s:%s" % (root / "usr" / "bin", env.get("PATH", "/usr/bin:/bin"))
    env["PYTHONPATH"] = str(root / "usr" / "lib" / "python3" / "dist-packages")
    yield root, env


def readme_section(title):
    text = (SOURCE / "README.md").read_text(encoding="utf-8")
    start = text.index("\n" + title + "\n")
    end = text.find("\n#", start + len(title) + 2)
    return text[start:end]


def code_blocks(section):
    """The section's indented blocks (blank lines within them kept), each as its lines without the indent."""
    blocks, block = [], []
    for line in section.splitlines() + ["end"]:
        if line.startswith("    ") or (block and not line.strip()):
            block.append(line[4:])
        elif block:
            blocks.append(block)
            block = []
    return blocks


def comparable(lines):
    """Standings lines without what a run cannot repeat: the times taken, and the spacing."""
    return [" ".join(re.sub(r"\d+ ms", "T ms", line).split()) for line in lines if line.strip()]


def test_each_package_holds_its_programs_on_usr_bin(debs):
    def programs(deb):
        listing = run(["dpkg-deb", "-c", str(deb)]).stdout
        return sorted(re.findall(r"\./usr/bin/(\S+)$", listing, re.MULTILINE))

    assert programs(debs["karvelon"]) == sorted(ORGANISER_PROGRAMS)
    assert "karvelon-seat" in programs(debs["karvelon-seat"])


def test_the_readme_unattended_match_plays_from_the_path(machine, tmp_path):
    root, env = machine
    assert shutil.which("karvelon-match", path=env["PATH"]) == str(root / "usr" / "bin" / "karvelon-match")
    section = readme_section("### An unattended match")
    installed_form = next(b for b in code_blocks(section) if any(l.startswith("karvelon-match ") for l in b))
    played = run(["bash", "-euc", "\n".join(installed_form)], cwd=tmp_path, env=env)
    assert played.returncode == 0, played.stderr

    shown = next(b for b in code_blocks(section) if b[0].startswith("Standings after"))
    printed = played.stdout[played.stdout.index("Standings after"):].splitlines()
    assert comparable(printed) == comparable(shown)

    lines = (tmp_path / "match.jsonl").read_text(encoding="utf-8").splitlines()
    header = json.loads(lines[0])["match"]
    assert {engine["name"] for engine in header["engines"]} == {"west", "south", "east"}
    sample = str(root / "usr" / "bin" / "karvelon-sample-engine")
    assert all(engine["cmd"] == sample for engine in header["engines"]), header["engines"]
    assert sorted(json.loads(line)["game"] for line in lines[1:]) == list(range(108))

    again = run(["karvelon-match", "standings", "match.jsonl"], cwd=tmp_path, env=env)
    assert again.returncode == 0, again.stderr
    assert comparable(again.stdout.splitlines()) == comparable(printed)


def test_the_python_module_is_found_where_it_is_installed(machine, tmp_path):
    root, env = machine
    probe = run(["/usr/bin/python3", "-c", "import karvelon; print(karvelon.__file__); "
                 "print(karvelon.simulate(2, ['sample'] * 3, seed=1))"], cwd=tmp_path, env=env)
    assert probe.returncode == 0, probe.stderr
    where = probe.stdout.splitlines()[0]
    assert where == str(root / "usr" / "lib" / "python3" / "dist-packages" / "karvelon" / "__init__.py")
