"""A protocol engine from two Python functions.

    import karvelon.engine

    def bid(view):              # view: a karvelon.SeatView of what the seat knows
        return 0                # 0..3

    def play(view):
        return view.legal_plays()[-1]   # a list of card codes; [] passes

    karvelon.engine.run(bid=bid, play=play)

run() speaks the line protocol on standard input and output, as the console and karvelon-match expect:
every line gets exactly one answer in one write, flushed at once; informational lines are acknowledged
with "OK"; nothing is written unasked (whatever the functions print goes to standard error). It keeps the
seat's view of the deal on the referee's own deal model, from the lines the table sends: the hand, every
bid and play, the leftover cards, the passes that give a free lead. The functions get that view: its
legal_bids() and legal_plays() are the rules' own, and its observation() is the vector Env gives the same
seat, so a policy trained in Env plays here unchanged.

An answer the rules would refuse is not sent: run() notes it on standard error and answers the pass, or
the lowest single card where a pass is not allowed (a bid outside 0..3 becomes 0). A line it cannot
follow (a DEAL without cards, an INFO without its values, a line longer than any of the protocol) is
noted on standard error and acknowledged, and the engine goes on. An exception in a function ends the
engine with its traceback on standard error, which the table records as a crash.
"""

from __future__ import annotations

import itertools
import os
import sys
from typing import BinaryIO, Callable, List, Optional

from ._core import IllegalBid, IllegalPlay, SeatView, _first_bidder, card_name

__all__ = ["run", "BidFunction", "PlayFunction"]

BidFunction = Callable[[SeatView], int]
PlayFunction = Callable[[SeatView], List[int]]
GameOverFunction = Callable[[SeatView], None]

_LETTERS = "ABC"
_ACK = "OK\n"
# What is kept of a line: far more than the longest line of the protocol (a DEAL or a PLAY), so a longer
# one is no line of it. It is noted and acknowledged, and no more of it is read into memory than this.
_LONGEST_LINE = 1024
# What a note shows of a line it could not follow.
_SHOWN = 80
# The most cards a play holds.
_MOST_CARDS = 20


def _warn(text: str) -> None:
    print(f"karvelon.engine: {text}", file=sys.stderr, flush=True)


def _seat_of(letter: str) -> int:
    seat = _LETTERS.find(letter)
    if seat < 0 or len(letter) != 1:
        raise ValueError(f"no seat letter: {letter!r}")
    return seat


def _codes(text: str) -> List[int]:
    """"33,32,17": the codes joined by commas."""
    return [int(field) for field in text.split(",")]


def _shown(line: str) -> str:
    """A line as a note shows it: quoted, and cut when long."""
    return repr(line) if len(line) <= _SHOWN else repr(line[:_SHOWN]) + "..."


def _cards_text(cards: List[int]) -> str:
    return " ".join(card_name(code) for code in cards) or "a pass"


class _Conversation:
    """One engine process's side of the protocol: the answer to each line, and the seat's view."""

    def __init__(self, bid: BidFunction, play: PlayFunction, game_over: Optional[GameOverFunction]) -> None:
        self._bid = bid
        self._play = play
        self._game_over = game_over
        self.view = SeatView()
        self._seat = 0
        self._first_bidder: Optional[int] = None

    def answer(self, line: str) -> Optional[str]:
        """The answer to one line without its line end; None for "Exit", which gets none."""
        if line == "Exit":
            return None
        if line == "BID WHAT":
            return self._answer_bid()
        if line == "PLAY WHAT":
            return self._answer_play()
        if line == "GAME OVER":
            if self._game_over is not None:
                self._game_over(self.view)
            return _ACK
        try:
            self._hear(line)
        except Exception as error:
            # A line the kit cannot follow, whatever is wrong with it (nothing here runs the engine's own
            # functions), is acknowledged like any other: the table goes on regardless.
            _warn(f"could not follow {_shown(line)}: {error}")
        return _ACK

    def too_long(self) -> str:
        """The answer to a line longer than any line of the protocol, which is not read."""
        _warn(f"a line of more than {_LONGEST_LINE} bytes is no line of the protocol; it is not followed")
        return _ACK

    def _hear(self, line: str) -> None:
        if line.startswith("INFO "):
            # "INFO r,R,g,G,a,t": deal g's first bidder is the table's rule.
            values = line[5:].split(",")
            if len(values) < 3:
                raise ValueError("an INFO line gives six values")
            self._first_bidder = _first_bidder(int(values[2]))
        elif line.startswith("DEAL "):
            self._seat = _seat_of(line[5:6])
            self.view._start(self._seat, _codes(line[6:]), self._first_bidder)
            self._first_bidder = None
        elif line.startswith("BID "):
            self.view._hear_bid(_seat_of(line[4:5]), int(line[5:]))
        elif line.startswith("LEFTOVER "):
            self.view._hear_leftover(_seat_of(line[9:10]), _codes(line[10:]))
        elif line.startswith("PLAY "):
            seat = _seat_of(line[5:6])
            codes = _codes(line[6:])
            # Nothing behind a negative number is a card played: "-1" is a pass.
            if codes and codes[0] < 0:
                codes = []
            self.view._hear_play(seat, codes)

    def _answer_bid(self) -> str:
        view = self.view
        view._take_turn()
        bid = self._bid(view.copy())
        if isinstance(bid, bool) or not isinstance(bid, int) or not 0 <= bid <= 3:
            _warn(f"the bid {bid!r} is not 0..3; bidding 0")
            bid = 0
        try:
            view.bid(bid)
        except IllegalBid as error:
            _warn(f"the seat's view did not expect a bid: {error}")
        return f"BID {_LETTERS[self._seat]}{bid}\n"

    def _answer_play(self) -> str:
        view = self.view
        view._take_turn()
        cards = self._play(view.copy())
        try:
            # One code past the most a play holds is enough to refuse it, however many more follow.
            cards = [int(code) for code in itertools.islice(cards, _MOST_CARDS + 1)]
            code = view.check(cards)
        except (TypeError, ValueError) as error:
            code, why = -1, str(error)
        else:
            why = f"Error {code}" if code > 0 else "no play expected"
        if code != 0:
            fallback = self._fallback()
            _warn(f"the play {cards!r} would be refused ({why}); playing {_cards_text(fallback)} instead")
            cards = fallback
        try:
            view.play(cards)
        except IllegalPlay as error:
            _warn(f"the seat's view did not expect a play: {error}")
        body = ",".join(str(code) for code in cards) if cards else "-1"
        return f"PLAY {_LETTERS[self._seat]}{body}\n"

    def _fallback(self) -> List[int]:
        view = self.view
        plays = view.legal_plays()
        if not plays or plays[0] == []:
            return []
        # A single card always leads freely.
        return [min(view.hand())]


def _write_answer(fd: int, text: str) -> None:
    """One write for the whole answer: the table reads each answer with a single read."""
    data = text.encode("ascii")
    while data:
        written = os.write(fd, data)
        data = data[written:]


def run(
    bid: BidFunction,
    play: PlayFunction,
    *,
    game_over: Optional[GameOverFunction] = None,
    input: Optional[BinaryIO] = None,
    output: Optional[int] = None,
) -> None:
    """Plays one seat of the protocol until "Exit" or the end of the input.

    bid(view) -> 0..3 is asked at each "BID WHAT", play(view) -> list of card codes ([] passes) at each
    "PLAY WHAT"; view is a copy of the seat's SeatView, its turn to act, which the function may step to
    look ahead. game_over(view), when given, is called
    when a deal has been played out, with the scores in view.scores().

    input and output default to standard input and standard output; while run() is on, whatever else
    the process writes to standard output goes to standard error instead, so a print() cannot put the
    answers out of step.
    """
    source = input if input is not None else sys.stdin.buffer
    fd = output
    saved = None
    if fd is None:
        sys.stdout.flush()
        fd = os.dup(1)
        saved = fd
        os.dup2(2, 1)
    conversation = _Conversation(bid, play, game_over)
    try:
        while True:
            raw = source.readline(_LONGEST_LINE)
            if not raw:
                return
            if len(raw) == _LONGEST_LINE and not raw.endswith(b"\n"):
                # The rest of a line too long is read past in pieces, never kept.
                while raw and not raw.endswith(b"\n"):
                    raw = source.readline(_LONGEST_LINE)
                if not raw:
                    return
                _write_answer(fd, conversation.too_long())
                continue
            line = raw.decode("ascii", errors="replace").rstrip("\r\n")
            answer = conversation.answer(line)
            if answer is None:
                return
            _write_answer(fd, answer)
    finally:
        if saved is not None:
            sys.stdout.flush()
            os.dup2(saved, 1)
            os.close(saved)
