"""The engine kit: the example engine plays a whole match at the runner's table, answers every line of the
protocol in one write, keeps its seat's view as the deal model does, and never sends a play the rules
refuse."""

import json
import os
import random
import re
import select
import subprocess
import sys
import textwrap

import pytest

import karvelon
import karvelon.engine
from conftest import EXAMPLES, engine_environment, run_match

EXAMPLE = EXAMPLES / "random_engine.py"
LETTERS = "ABC"
READ_WAIT_S = 10  # a bound on each wait for an answer, never a measure


def test_the_example_engine_plays_a_whole_match_without_a_fault(tmp_path, match_program, sample_engine):
    record = run_match(match_program, tmp_path, {"python": str(EXAMPLE), "sample": sample_engine,
                                                 "other": sample_engine}, seed=5, sets=2)
    games = karvelon.read_record(record)
    assert len(games) == 54
    assert [g for g in games if g.fault is not None] == []
    assert sum(1 for g in games for s in range(3) if g.engines[s] == "python" and g.declarer == s) > 0


class EngineProcess:
    """An engine program at the end of two pipes; each answer is taken with a single read, as the table
    takes it."""

    def __init__(self, path):
        self.process = subprocess.Popen([str(path)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=engine_environment())

    def ask(self, line):
        os.write(self.process.stdin.fileno(), line.encode())
        ready, _, _ = select.select([self.process.stdout], [], [], READ_WAIT_S)
        assert ready, f"no answer to {line!r}"
        return os.read(self.process.stdout.fileno(), 4096).decode()

    def end(self):
        os.write(self.process.stdin.fileno(), b"Exit\n")
        assert self.process.wait(timeout=READ_WAIT_S) == 0
        return self.process.stderr.read().decode()


def cards_text(cards):
    return ",".join(str(c) for c in cards) if cards else "-1"


def play_at_table(ask, engine_seat, deal, rng, number, other_bid=max):
    """Plays `deal` with the engine at `engine_seat` as the table would: the other seats bid `other_bid` of
    their legal bids and play at random, the engine is asked at its turns, and every answer is checked
    and applied."""

    def tell(line):
        assert ask(line) == "OK\n", line

    tell(f"INFO 1,4,{number},9,9,3150\n")
    tell(f"DEAL {LETTERS[engine_seat]}{cards_text(deal.hand(engine_seat))}\n")
    while deal.phase == "auction":
        seat = deal.to_act
        if seat == engine_seat:
            answer = ask("BID WHAT\n")
            assert answer[:5] == f"BID {LETTERS[seat]}" and answer[6:] == "\n" and len(answer) == 7, answer
            deal.bid(int(answer[5]))
        else:
            bid = other_bid(deal.legal_bids())
            deal.bid(bid)
            tell(f"BID {LETTERS[seat]}{bid}\n")
    if deal.phase == "void":
        return
    tell(f"LEFTOVER {LETTERS[deal.declarer]}{cards_text(deal.leftover)}\n")
    while not deal.is_over():
        seat = deal.to_act
        if seat == engine_seat:
            answer = ask("PLAY WHAT\n")
            assert answer.startswith(f"PLAY {LETTERS[seat]}") and answer.endswith("\n") and answer.count("\n") == 1
            codes = [int(c) for c in answer[6:-1].split(",")]
            deal.play([] if codes == [-1] else codes)  # raises should the engine answer a refused play
        else:
            cards = rng.choice(deal.legal_plays())
            deal.play(cards)
            tell(f"PLAY {LETTERS[seat]}{cards_text(cards)}\n")
    tell("GAME OVER\n")


def test_the_example_engine_answers_every_line_in_one_write():
    engine = EngineProcess(EXAMPLE)
    rng = random.Random(2)
    assert engine.ask("KARVELONVER 1.0\n") == "OK\n"
    for number in range(1, 10):
        play_at_table(engine.ask, number % 3, karvelon.Deal(seed=8, deal_number=number), rng, number)
    assert engine.ask("SOMETHING NEW\n") == "OK\n"
    assert engine.end() == ""


def test_refused_answers_are_replaced_and_prints_kept_off_the_protocol(tmp_path):
    path = tmp_path / "careless_engine.py"
    path.write_text(textwrap.dedent("""\
        #!/usr/bin/env python3
        import karvelon.engine

        def bid(view):
            print("my hand:", view.hand())
            return 7 if not view.history else 3

        def play(view):
            print("thinking")
            return [] if view.free_lead else [99]

        karvelon.engine.run(bid=bid, play=play)
        """))
    path.chmod(0o755)
    engine = EngineProcess(path)
    rng = random.Random(3)
    for number in range(1, 4):
        play_at_table(engine.ask, 1, karvelon.Deal(seed=4, deal_number=number), rng, number, other_bid=min)
    errors = engine.end()
    assert "my hand:" in errors and "thinking" in errors
    assert "the bid 7 is not 0..3; bidding 0" in errors
    assert "would be refused (Error 6)" in errors
    assert "would be refused (a play: card codes are 0..53, not 99)" in errors


# Lines no table sends, each acknowledged and noted; none changes what the engine does after it.
BAD_LINES = [
    "DEAL ", "DEAL", "DEAL B", "DEAL Z1,2", "DEAL B1,2,x", "DEAL B" + ",".join(map(str, range(30))),
    "INFO x,y", "INFO ", "INFO 1,4,99999999999999999999,9,9,3150", "INFO 1,4,0,9,9,3150",
    "BID ", "BID A", "BID A99999999999", "BID Q1", "LEFTOVER ", "LEFTOVER A1", "LEFTOVER A1,2,3,4",
    "LEFTOVER A1,1,1", "PLAY ", "PLAY A", "PLAY A1,,2", "PLAY A99", "PLAY A" + "1," * 100, "\xff\xfe",
    "\x00", "DEAL B" + "7," * 200000,
]
ANSWER = re.compile(r"(BID [ABC][0-3]|PLAY [ABC](-1|\d+(,\d+)*))\n")


@pytest.fixture(params=["random_engine.py", "value_engine.py"])
def example_engine(request, tmp_path):
    """An example engine as its author runs it; the value engine with weights of its size."""
    for name in ("random_engine.py", "value_engine.py", "train_value.py"):
        (tmp_path / name).write_text((EXAMPLES / name).read_text())
        (tmp_path / name).chmod(0o755)
    (tmp_path / "weights.json").write_text(json.dumps([0.01] * karvelon.OBSERVATION_SIZE))
    return tmp_path / request.param


def test_the_examples_note_lines_they_cannot_follow_and_go_on(example_engine):
    engine = EngineProcess(example_engine)
    # Questions before any deal, and out of their phase: each gets an answer of its kind.
    assert ANSWER.fullmatch(engine.ask("PLAY WHAT\n"))
    assert ANSWER.fullmatch(engine.ask("BID WHAT\n"))
    for line in BAD_LINES:
        assert engine.ask(line + "\n") == "OK\n", line[:40]
    deal = karvelon.Deal(seed=8)
    for line in ("INFO 1,4,1,9,9,3150", f"DEAL B{cards_text(deal.hand(1))}"):
        assert engine.ask(line + "\n") == "OK\n"
    assert engine.ask("PLAY WHAT\n").startswith("PLAY B")
    for line in ("BID A3", f"LEFTOVER A{cards_text(deal.leftover)}", "GAME OVER"):
        assert engine.ask(line + "\n") == "OK\n"
    assert ANSWER.fullmatch(engine.ask("BID WHAT\n"))
    # Then a whole deal as the table plays it, every answer checked against the rules.
    play_at_table(engine.ask, 2, karvelon.Deal(seed=9, deal_number=3), random.Random(7), 3)
    # Asked again once the deal is over, with nothing left to choose from.
    assert ANSWER.fullmatch(engine.ask("PLAY WHAT\n"))
    assert ANSWER.fullmatch(engine.ask("BID WHAT\n"))
    errors = engine.end()
    assert "could not follow 'DEAL '" in errors and "could not follow 'INFO x,y'" in errors
    assert "a line of more than 1024 bytes" in errors
    assert "Traceback" not in errors


def test_the_engine_ends_at_the_end_of_its_input():
    engine = EngineProcess(EXAMPLE)
    assert engine.ask("KARVELONVER 1.0\n") == "OK\n"
    engine.process.stdin.close()
    assert engine.process.wait(timeout=READ_WAIT_S) == 0


def test_the_kits_view_is_the_deals_view_of_its_seat():
    """At every question the engine's view, kept from the lines, is the deal's view of that seat: the
    same legal choices and the same observation a policy trained in Env reads."""
    table = {}

    def check(view):
        deal = table["deal"]
        assert view.observation() == deal.observation(view.seat)
        assert view.history == deal.history
        assert (view.legal_bids(), view.legal_plays()) == (deal.legal_bids(), deal.legal_plays())
        table["asked"] += 1

    def bid(view):
        check(view)
        return random.Random(len(view.history)).choice(view.legal_bids())

    def play(view):
        check(view)
        return view.legal_plays()[len(view.history) % len(view.legal_plays())]

    ended = []
    conversation = karvelon.engine._Conversation(bid, play, lambda view: ended.append(view.scores()))
    rng = random.Random(4)
    table["asked"] = 0
    for number in range(1, 19):
        table["deal"] = karvelon.Deal(seed=60 + number // 9, deal_number=(number - 1) % 9 + 1)
        play_at_table(lambda line: conversation.answer(line.rstrip("\n")), (number + 1) % 3, table["deal"], rng, (number - 1) % 9 + 1)
        if table["deal"].phase == "over":
            assert ended[-1] == table["deal"].scores()
    assert table["asked"] > 200
    assert conversation.answer("Exit") is None


def test_the_trained_value_plays_a_match_as_an_engine(tmp_path, match_program, sample_engine):
    """The README's way from training to a table: train_value.py learns and saves, value_engine.py plays
    what it learned at the runner's table without a fault."""
    for name in ("train_value.py", "value_engine.py"):
        (tmp_path / name).write_text((EXAMPLES / name).read_text())
        (tmp_path / name).chmod(0o755)
    subprocess.run([sys.executable, str(tmp_path / "train_value.py"), "20"], env=engine_environment(),
                   check=True, timeout=300)
    weights = (tmp_path / "weights.json").read_text()
    assert weights.startswith("[") and weights != "[" + ", ".join(["0.0"] * karvelon.OBSERVATION_SIZE) + "]"
    record = run_match(match_program, tmp_path, {"value": str(tmp_path / "value_engine.py"),
                                                 "sample": sample_engine, "other": sample_engine}, seed=9)
    games = karvelon.read_record(record)
    assert len(games) == 27 and all(g.fault is None for g in games)
