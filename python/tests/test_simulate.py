"""The batch simulator: whole deals in C++, reproducible from the seed, on the runner's deals, with the
sample engine's own play and records the record's reader takes."""

import pytest

import karvelon
from conftest import run_match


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


def test_bad_counts_and_seeds_raise():
    with pytest.raises(ValueError):
        karvelon.simulate(-1, ["random"] * 3, seed=1)
    with pytest.raises(TypeError):
        karvelon.simulate(1, ["random"] * 3, seed=-1)
    with pytest.raises(TypeError):
        karvelon.simulate(1, ["random"] * 3, seed=2**32)
