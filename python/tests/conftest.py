"""Shared by the Python tests: the built programs, a match record the runner wrote, and card helpers.

ctest runs each test file with PYTHONPATH naming build/python and KARVELON_MATCH and
KARVELON_SAMPLE_ENGINE naming the built runner and sample engine."""

import os
import random
import subprocess
from pathlib import Path

import pytest

import karvelon

EXAMPLES = Path(__file__).resolve().parent.parent / "examples"
# The built package's folder, which `pip install` takes and engines find the module in.
PACKAGE_DIR = Path(karvelon.__file__).resolve().parent.parent


def built_program(variable):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        pytest.fail(f"{variable} does not name a built program (run the tests through ctest)")
    return os.path.abspath(path)


@pytest.fixture(scope="session")
def match_program():
    return built_program("KARVELON_MATCH")


@pytest.fixture(scope="session")
def sample_engine():
    return built_program("KARVELON_SAMPLE_ENGINE")


def engine_environment():
    """The environment an engine written in Python runs in: Debian's python3 first on the PATH, as the
    module was built for it, and the built package on the module path."""
    env = dict(os.environ)
    env["PATH"] = "/usr/bin:" + env.get("PATH", "")
    env["PYTHONPATH"] = str(PACKAGE_DIR)
    return env


def run_match(match_program, folder, engines, seed, sets=1, extra=()):
    """Runs karvelon-match in `folder` with `engines` ({name: path}); returns the record's path."""
    record = Path(folder) / "match.jsonl"
    command = [match_program, "--seed", str(seed), "--sets", str(sets), "--quiet", "--out", str(record), *extra]
    command += [f"{name}={path}" for name, path in engines.items()]
    result = subprocess.run(
        command, cwd=folder, env=engine_environment(), capture_output=True, text=True, timeout=600
    )
    assert result.returncode == 0, result.stderr
    return record


@pytest.fixture(scope="session")
def sample_record(tmp_path_factory, match_program, sample_engine):
    """A record of the sample engine against itself under three names: one set, three seatings."""
    folder = tmp_path_factory.mktemp("match")
    return run_match(match_program, folder, {"a": sample_engine, "b": sample_engine, "c": sample_engine}, seed=11)


def random_deal_steps(deal, rng):
    """Plays `deal` to its end with random legal steps, yielding before each step."""
    while not deal.is_over():
        yield deal
        if deal.phase == "auction":
            deal.bid(rng.choice(deal.legal_bids()))
        else:
            deal.play(rng.choice(deal.legal_plays()))


def random_deals(count, seed):
    """`count` deals from generated deal sets, each with its own first bidder."""
    rng = random.Random(seed)
    for k in range(count):
        yield karvelon.Deal(seed=seed + k // 9, deal_number=k % 9 + 1), rng


def cards_of(faces, taken=None):
    """Card codes from faces, each face's lowest code not yet `taken`: "3 3 4 BJ RJ" -> [0, 1, 4, 52, 53].
    Give the same `taken` set to the calls for the hands of one deal."""
    ranks = "3 4 5 6 7 8 9 10 J Q K A 2".split()
    taken = set() if taken is None else taken
    codes = []
    for face in faces.split():
        if face in ("BJ", "RJ"):
            code = 52 if face == "BJ" else 53
        else:
            rank = ranks.index(face)
            code = next(c for c in range(4 * rank, 4 * rank + 4) if c not in taken)
        taken.add(code)
        codes.append(code)
    return codes


def deal_with(west, south=(), east=()):
    """54 codes in the deal set's order with the given cards in West's, South's and East's hands and the
    rest dealt out in code order."""
    hands = [list(west), list(south), list(east)]
    used = set(west) | set(south) | set(east)
    assert len(used) == sum(len(h) for h in hands)
    rest = [c for c in range(54) if c not in used]
    for hand in hands:
        while len(hand) < 17:
            hand.append(rest.pop(0))
    return hands[0] + hands[1] + hands[2] + rest
