"""Reading match records: the games the runner wrote, replayed as deals with the referee's scores; the
match's header and verdict lines skipped; lines that are not whole games refused with their line and
reason."""

import json
import os
import re
import subprocess
import sys

import pytest

import karvelon
from conftest import run_match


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


def _standings(match_program, path, *options):
    result = subprocess.run([match_program, "standings", *options, str(path)], capture_output=True, text=True,
                            timeout=300)
    return result.returncode, result.stderr


def _changed(line, pattern, to):
    """`line` with the number that the one group of `pattern` captures replaced by `to`."""
    found = re.search(pattern, line)
    assert found, pattern
    return line[:found.start(1)] + to + line[found.end(1):]


def _set(lines, number, text):
    """The lines with line `number` (from 1) replaced by `text`."""
    return lines[:number - 1] + [text] + lines[number:]


def _insert(lines, number, text):
    """The lines with `text` as line `number` (from 1), the lines from there on after it."""
    return lines[:number - 1] + [text] + lines[number - 1:]


# Each case changes the lines of the sample record (line 1 the header, game k on line k + 2) and names the
# line every reader refuses first.
MISMATCHES = {
    "game of 1e30": (4, lambda lines: _set(lines, 4, lines[3].replace('"game":2,', '"game":1e30,'))),
    "game of 0.5": (4, lambda lines: _set(lines, 4, lines[3].replace('"game":2,', '"game":0.5,'))),
    "game of 2147483648": (4, lambda lines: _set(lines, 4, lines[3].replace('"game":2,', '"game":2147483648,'))),
    "card of 0.4": (4, lambda lines: _set(lines, 4, _changed(lines[3], r'"plays":\[\[[0-2],\[(\d+)', "0.4"))),
    "bid_ms of 1e18": (4, lambda lines: _set(lines, 4, _changed(lines[3], r'"bid_ms":\[(\d+)', "1e18"))),
    "engine not of the match": (2, lambda lines: _set(
        lines, 2, lines[1].replace('"engines":["a","b","c"]', '"engines":["a","b","zz"]'))),
    "engine twice": (2, lambda lines: _set(
        lines, 2, lines[1].replace('"engines":["a","b","c"]', '"engines":["a","a","c"]'))),
    # Game 9 is deal 4 in the first seating, as game 0 is deal 1; both open with West's bid.
    "deal 4 relabelled deal 1": (2, lambda lines: _set(
        lines, 2, lines[10].replace('"game":9,', '"game":0,').replace('"deal":4,', '"deal":1,'))),
    "index beyond the match": (28, lambda lines: _set(lines, 28, lines[27].replace('"game":26,', '"game":27,'))),
    "game twice": (29, lambda lines: lines + [lines[4]]),
    "header that is no whole header": (6, lambda lines: _insert(lines, 6, '{"match":5}\n')),
    "header of 1e30 games": (1, lambda lines: _set(lines, 1, lines[0].replace('"games":27', '"games":1e30'))),
    "deeply nested line": (6, lambda lines: _insert(lines, 6, "[" * 100000 + "\n")),
    "cut last line": (28, lambda lines: _set(lines, 28, lines[27][:-1])),
}


@pytest.mark.parametrize("name", MISMATCHES)
def test_read_record_refuses_what_standings_refuses_in_its_words(name, sample_record, match_program, tmp_path):
    line, change = MISMATCHES[name]
    lines = change(sample_record.read_text().splitlines(keepends=True))
    path = tmp_path / "r.jsonl"
    path.write_text("".join(lines))
    code, said = _standings(match_program, path)
    assert code == 2
    with pytest.raises(karvelon.RecordError) as raised:
        karvelon.read_record(path)
    assert f"karvelon-match: {raised.value}\n" == said
    assert f", line {line}: " in said
    before = [number for number in range(1, line) if lines[number - 1].startswith('{"game"')]
    assert [g.line for g in raised.value.games] == before
    # Without strict, reading stops at the same line, the games before it taken.
    assert [g.line for g in karvelon.read_record(path, strict=False)] == before


def test_both_read_a_header_after_a_byte_order_mark(sample_record, match_program, tmp_path):
    path = tmp_path / "bom.jsonl"
    path.write_bytes(b"\xef\xbb\xbf" + sample_record.read_bytes())
    assert _standings(match_program, path) == (0, "")
    assert len(karvelon.read_record(path)) == 27


def test_records_of_two_matches_are_read_as_standings_mixed_reads_them(sample_record, match_program, sample_engine,
                                                                       tmp_path):
    other = run_match(match_program, tmp_path, {"a": sample_engine, "b": sample_engine, "c": sample_engine}, seed=12)
    path = tmp_path / "both.jsonl"
    path.write_bytes(sample_record.read_bytes() + other.read_bytes())
    code, said = _standings(match_program, path)
    assert code == 2
    assert said.endswith("both.jsonl, line 29: a record of another match than the first (--seed was 11, now 12): "
                         "give standings --mixed to join them all the same\n")
    with pytest.raises(karvelon.RecordError,
                       match=r"line 29: a record of another match than the first \(--seed was 11, now 12\): "
                             r"give read_record strict=False to read them all the same") as raised:
        karvelon.read_record(path)
    assert len(raised.value.games) == 27
    assert _standings(match_program, path, "--mixed")[0] == 0
    games = karvelon.read_record(path, strict=False)
    assert [g.game for g in games] == list(range(27)) * 2


def test_a_long_line_and_what_is_no_file_are_refused_under_a_memory_limit(sample_record, tmp_path):
    """In a Python of its own whose address space is far below what a 64 MiB line read whole would take."""
    long = tmp_path / "long.jsonl"
    with open(long, "wb") as file:
        file.write(sample_record.read_bytes().splitlines(keepends=True)[0])
        file.write(b'{"game":0,"engines":"' + b"x" * (64 << 20) + b'"}\n')
    pipe = tmp_path / "pipe"
    os.mkfifo(pipe)
    script = ("import sys, karvelon\n"
              "for path in sys.argv[1:]:\n"
              "    for strict in (True, False):\n"
              "        try:\n"
              "            karvelon.read_record(path, strict=strict)\n"
              "        except karvelon.RecordError as error:\n"
              "            print(error)\n")
    result = subprocess.run(["prlimit", f"--as={160 << 20}", "--", sys.executable, "-c", script, str(long),
                             "/dev/zero", str(pipe)], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    # Without strict the long line ends the reading like any line refused; what is no file is refused still.
    assert result.stdout.splitlines() == [
        f"{long}, line 2: the line is longer than 1 MiB, which no line of a match record is",
        "/dev/zero: not a regular file, so not a record",
        "/dev/zero: not a regular file, so not a record",
        f"{pipe}: not a regular file, so not a record",
        f"{pipe}: not a regular file, so not a record",
    ]
