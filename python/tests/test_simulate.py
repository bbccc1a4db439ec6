"""The batch simulator: whole deals in C++, reproducible from the seed, on the runner's deals, with the
sample engine's own play and records the record's reader takes."""

import itertools
import signal
import subprocess
import sys
import textwrap

import pytest

import karvelon
from conftest import engine_environment, run_match


def test_deals_are_whole_zero_sum_and_reproducible():
    scores = karvelon.simulate(200, ["random", "random", "random"], seed=3)
    assert len(scores) == 200
    assert all(len(s) == 3 and sum(s) == 0 for s in scores)
    assert any(s == (0, 0, 0) for s in scores) and any(s != (0, 0, 0) for s in scores)
    assert karvelon.simulate(200, ("random",) * 3, seed=3) == scores
    assert karvelon.simulate(200, ["random"] * 3, seed=4) != scores
    assert karvelon.simulate(0, ["sample"] * 3, seed=1) == []


def test_records_replay_and_read_back():
    scores, records = karvelon.simulate(30, ["random", "sample", "random"], seed=12, records=True)
    assert [r.scores for r in records] == scores
    for k, record in enumerate(records):
        assert (record.game, record.set, record.deal, record.engines) == (k, k // 9 + 1, k % 9 + 1,
                                                                            ("random", "sample", "random"))
        assert record.cards == karvelon.deal_set(12 + k // 9)[k % 9]
        again = karvelon._core._parse_record_line(record.to_line().encode())
        assert again.to_line() == record.to_line()
        deal = record.replay()
        assert deal.is_over() and deal.scores() == record.scores
        assert (deal.bombs, deal.rocket, deal.springs) == (record.bombs, record.rocket, record.springs)


def test_the_sample_player_plays_as_the_sample_engine(tmp_path, match_program, sample_engine):
    """Three sample engines at the runner's table and three sample players in the simulator, on the same
    seed, bid and play the same cards in every deal."""
    record = run_match(match_program, tmp_path, {"a": sample_engine, "b": sample_engine, "c": sample_engine},
                       seed=23, sets=2)
    table = {(g.set, g.deal): g for g in karvelon.read_record(record) if g.seating == 0}
    assert len(table) == 18
    _, simulated = karvelon.simulate(18, ["sample"] * 3, seed=23, records=True)
    for game in simulated:
        played = table[(game.set, game.deal)]
        assert (game.cards, game.bids, game.plays, game.scores) == (
            played.cards, played.bids, played.plays, played.scores)


@pytest.mark.parametrize("players, text", [
    (["random", "random"], "three players"),
    ("random", "three players"),
    (["random", "random", "alphazero"], "alphazero"),
])
def test_bad_players_raise_value_error(players, text):
    with pytest.raises(ValueError, match=text):
        karvelon.simulate(1, players, seed=1)


@pytest.mark.parametrize("n, players, seed, error, text", [
    (-1, ["random"] * 3, 1, ValueError, r"^n is 0\.\.2147483647, not -1$"),
    (2**31, ["random"] * 3, 1, ValueError, "n is 0..2147483647, not 2147483648"),
    (2**70, ["random"] * 3, 1, ValueError, "n is 0..2147483647, not one that large"),
    (1.5, ["random"] * 3, 1, TypeError, "n is an int, not float"),
    (1, ["random"] * 3, -1, ValueError, r"^seed is 0\.\.4294967295, not -1$"),
    (1, ["random"] * 3, 2**32, ValueError, "seed is 0..4294967295, not 4294967296"),
    (1, ["random"] * 3, "1", TypeError, "seed is an int, not str"),
    (1, itertools.repeat("random"), 1, ValueError, "three players"),
    (1, ["random", "random", 3], 1, TypeError, "a player is named by a str"),
])
def test_bad_counts_seeds_and_players_name_the_argument(n, players, seed, error, text):
    with pytest.raises(error, match=text):
        karvelon.simulate(n, players, seed=seed)


def test_a_long_simulation_stops_at_ctrl_c():
    """SIGINT to a process in the middle of ten million deals raises KeyboardInterrupt there; the bound is
    on the wait only, far below the hours the deals would take."""
    script = textwrap.dedent("""\
        import signal, sys
        import karvelon
        # Whatever the parent ignores, Ctrl-C raises KeyboardInterrupt here, as in a terminal.
        signal.signal(signal.SIGINT, signal.default_int_handler)
        try:
            print("playing", flush=True)
            karvelon.simulate(10**7, ["random"] * 3, seed=1)
        except KeyboardInterrupt:
            sys.exit(3)
        """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=engine_environment(), text=True)
    try:
        assert child.stdout.readline() == "playing\n"
        child.send_signal(signal.SIGINT)
        assert child.wait(timeout=120) == 3, child.stderr.read()
    finally:
        child.kill()
        child.wait()
