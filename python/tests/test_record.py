"""Reading match records: the games the runner wrote, replayed as deals with the referee's scores; the
match's header and verdict lines skipped; lines that are not whole games refused with their line and
reason."""

import json

import pytest

import karvelon


def test_a_runner_record_replays_with_the_referees_scores(sample_record):
    games = karvelon.read_record(sample_record)
    assert len(games) == 27
    # The runner's header is line 1.
    assert [g.line for g in games] == list(range(2, 29))
    assert {g.engines for g in games} == {("a", "b", "c"), ("c", "a", "b"), ("b", "c", "a")}
    for game in games:
        assert game.fault is None
        # Stepped afresh from Python, the recorded bids and plays score what the runner scored.
        deal = karvelon.Deal(cards=game.cards, first_bidder=(game.deal - 1) % 3)
        for seat, bid in game.bids:
            deal.bid(bid, seat=seat)
        for seat, cards in game.plays:
            deal.play(cards, seat=seat)
        assert deal.is_over() and deal.scores() == game.scores
        assert (deal.declarer, deal.high_bid) == (game.declarer, game.bid)
        assert (deal.bombs, deal.rocket, deal.springs) == (game.bombs, game.rocket, game.springs)
        assert game.replay().history == deal.history
    partial = games[0].replay(steps=len(games[0].bids) + 2)
    assert partial.history == games[0].replay().history[:len(games[0].bids) + 2]


def test_the_match_header_verdict_and_empty_lines_are_skipped(sample_record, tmp_path):
    header, *lines = sample_record.read_bytes().splitlines(keepends=True)
    verdict = json.dumps({"verdict": {"test": "sprt", "a": "a", "b": "b", "delta": 100, "alpha": 0.05,
                                      "beta": 0.05, "accepted": "H0", "deals": 9, "mean": 0,
                                      "variance": 0}}).encode() + b"\n"
    path = tmp_path / "with-header.jsonl"
    path.write_bytes(header + b"".join(lines[:5]) + b"\n" + header + b"".join(lines[5:]) + verdict)
    games = karvelon.read_record(path)
    assert [g.to_line() for g in games] == [line.decode() for line in lines]
    assert games[5].line == 9


@pytest.mark.parametrize("bad, reason", [
    (lambda game: {**game, "scores": [game["scores"][0] + 100, game["scores"][1] - 100, game["scores"][2]]},
     "scores"),
    (lambda game: {**game, "plays": game["plays"][:-1], "play_ms": game["play_ms"][:-1]}, "before its end"),
    (lambda game: {**game, "deal": 10}, "out of range"),
    (lambda game: {"matchplay": 1}, "not a game"),
])
def test_a_line_that_is_no_game_is_refused_with_its_line_and_reason(sample_record, tmp_path, bad, reason):
    lines = sample_record.read_text().splitlines(keepends=True)
    # Line 1 is the runner's header; line 5 is the fourth game.
    lines[4] = json.dumps(bad(json.loads(lines[4]))) + "\n"
    path = tmp_path / "bad.jsonl"
    path.write_text("".join(lines))
    with pytest.raises(karvelon.RecordError, match=f"line 5: .*{reason}") as raised:
        karvelon.read_record(path)
    assert len(raised.value.games) == 3
    assert len(karvelon.read_record(path, strict=False)) == 3


def test_a_cut_off_last_line_ends_a_lenient_read(sample_record, tmp_path):
    text = sample_record.read_text()
    path = tmp_path / "cut.jsonl"
    path.write_text(text[:-40])
    with pytest.raises(karvelon.RecordError, match="line 28"):
        karvelon.read_record(path)
    assert len(karvelon.read_record(path, strict=False)) == 26


@pytest.mark.parametrize("kind", ["timeout", "play"])
def test_a_game_that_ended_in_a_fault_replays_up_to_it(kind, tmp_path):
    """A game cut short after some plays, with the fault the runner would record."""
    _, [record] = karvelon.simulate(1, ["random"] * 3, seed=31, records=True)
    game = json.loads(record.to_line())
    kept = len(record.plays) // 2
    deal = record.replay(steps=len(record.bids) + kept)
    seat = deal.to_act
    fault = {"seat": seat, "engine": "random", "kind": kind, "detail": "no answer in time"}
    if kind == "play":
        fault.update(detail="Error 1", reply="PLAY A3,4", cards=[0, 4])
    scores = [350, 350, 350]
    scores[seat] = -700
    game.update(plays=game["plays"][:kept], bombs=deal.bombs, rocket=deal.rocket, springs=list(deal.springs),
                scores=scores, fault=fault)
    path = tmp_path / "fault.jsonl"
    path.write_text(json.dumps(game) + "\n")
    [read] = karvelon.read_record(path)
    assert (read.fault.kind, read.fault.seat, read.scores) == (kind, seat, tuple(scores))
    assert read.fault.code == (1 if kind == "play" else None)
    assert read.fault.cards == ([0, 4] if kind == "play" else [])
    replayed = read.replay()
    assert replayed.history == deal.history and not replayed.is_over()


def test_a_missing_record_raises_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        karvelon.read_record(tmp_path / "none.jsonl")
