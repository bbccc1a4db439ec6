"""Every object of the module pickles with every protocol and copies whole, or refuses with an exception;
one made by __new__ alone refuses every use; a state that is none of its class's is refused; odd
arguments anywhere raise exceptions. Each case runs in a process of its own that must end with 0, so a
case that ended the interpreter fails alone."""

import subprocess
import sys
from pathlib import Path

import pytest

from conftest import engine_environment

CHECKS = Path(__file__).resolve().parent / "object_checks.py"
CLASSES = ["Deal", "SeatView", "GameRecord", "RecordFault", "Env"]


def run_check(*words):
    result = subprocess.run([sys.executable, str(CHECKS), *words], env=engine_environment(),
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize("protocol", range(6))
@pytest.mark.parametrize("name", CLASSES)
def test_objects_pickle_and_copy_whole(name, protocol):
    run_check("pickle", name, str(protocol))


@pytest.mark.parametrize("name", CLASSES)
def test_an_object_made_by_new_alone_refuses_every_use(name):
    run_check("uninitialised", name)


@pytest.mark.parametrize("name", ["Deal", "SeatView", "GameRecord", "RecordFault"])
def test_a_state_of_no_object_is_refused(name):
    run_check("bad-state", name)


def test_odd_arguments_to_every_function_raise_and_never_end_the_interpreter():
    run_check("hostile-arguments")
