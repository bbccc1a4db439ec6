"""The exact rules of the Karvelon referee, for training and writing engines in Python.

Everything here stands on the referee's own C++ code: the card rules, the deal model that the console,
the match runner and the viewer step, and the match record's reader. Nothing of the rules is written
again in Python, so a policy trained here meets the referee's rules exactly.

Cards are codes 0..53: the rank is code // 4 (3 up to 2 are ranks 0..12, both jokers rank 13); the four
codes of a rank are its suits, which never decide a play. Seats are 0 West, 1 South, 2 East.

- classify(cards), check_play(cards, hand, to_beat): the hand classifier and the validation.
- Deal: a deal in progress, stepped bid by bid and play by play.
- Env: a reset/step environment over a Deal, with a fixed-length observation vector.
- simulate(n, players, seed): whole deals played in C++ between built-in players.
- read_record(path): the games of a match record, each replayable as a Deal.
- karvelon.engine.run(bid=..., play=...): a protocol engine from two Python functions.
"""

from __future__ import annotations

import enum
import itertools
from typing import Iterable, List, Literal, Optional, Sequence, Tuple, Union, overload

from ._core import (
    OBSERVATION_LAYOUT,
    OBSERVATION_SIZE,
    SEATS,
    Deal,
    GameRecord,
    IllegalBid,
    IllegalPlay,
    RecordFault,
    SeatView,
    card_name,
    check_play,
    deal_set,
)
from ._core import _classify, _simulate
from .env import Env
from .records import RecordError, read_record

__all__ = [
    "OBSERVATION_LAYOUT",
    "OBSERVATION_SIZE",
    "SEATS",
    "Deal",
    "Env",
    "GameRecord",
    "HandType",
    "IllegalBid",
    "IllegalPlay",
    "RecordError",
    "RecordFault",
    "SeatView",
    "card_name",
    "check_play",
    "classify",
    "deal_set",
    "read_record",
    "simulate",
]


class HandType(enum.IntEnum):
    """The hand types of the classifier, with the referee's numbers."""

    ILLEGAL = -1  # the cards form no hand type
    PASS = 0  # no cards
    ROCKET = 1  # both jokers
    BOMB = 2  # four of a rank
    SINGLE = 3
    PAIR = 4
    TRIPLE = 5
    TRIPLE_WITH_ONE = 6
    TRIPLE_WITH_PAIR = 7
    STRAIGHT = 8  # five or more consecutive ranks, 3 up to A
    PAIR_RUN = 9  # three or more consecutive pairs, up to A
    TRIPLE_RUN = 10  # two or more consecutive triples; the last may be the 2s
    TRIPLE_RUN_SINGLE_WINGS = 11  # k triples in a run and k more cards
    TRIPLE_RUN_PAIR_WINGS = 12  # k triples in a run and k pairs
    FOUR_WITH_TWO_SINGLES = 13
    FOUR_WITH_TWO_PAIRS = 14


def classify(cards: Iterable[int]) -> Tuple[HandType, Optional[int]]:
    """The hand type of `cards` and its key rank: the rank of its largest group (for a run, the lowest
    rank of that group), which decides what beats what within a type. The key rank is None for cards that
    form no hand type, and 0 for no cards (a pass). Raises ValueError for codes outside 0..53, a card given
    twice, or more than 20 cards."""
    hand_type, key = _classify(cards)
    return HandType(hand_type), key


Scores = Tuple[int, int, int]


@overload
def simulate(
    n: int, players: Sequence[str], seed: Optional[int] = None, *, records: Literal[False] = False
) -> List[Scores]: ...


@overload
def simulate(
    n: int, players: Sequence[str], seed: Optional[int] = None, *, records: Literal[True]
) -> Tuple[List[Scores], List[GameRecord]]: ...


def simulate(
    n: int, players: Sequence[str], seed: Optional[int] = None, *, records: bool = False
) -> Union[List[Scores], Tuple[List[Scores], List[GameRecord]]]:
    """Plays `n` whole deals in C++ between built-in players and returns their scores (West, South, East)
    in the referee's units, each triple summing to zero (a void deal scores (0, 0, 0)).

    players: one name for each seat, West, South, East: "random" (a legal bid or play, each listed one as
    likely) or "sample" (the sample engine's strategy, as it plays at a table).
    seed: the deals are those of karvelon-match --seed `seed` --sets N (deal k is deal k % 9 + 1 of the
    set seeded seed + k // 9, with the runner's first bidder), and the random players' choices follow
    from it too; None for fresh ones.
    records: also return the games as GameRecord objects, whose to_line() is the match record's line.
    """
    if isinstance(players, str):
        raise ValueError("name three players, for West, South and East")
    # One name past three is enough to refuse them, however many more an iterable would give.
    names = list(itertools.islice(players, 4))
    if not all(isinstance(name, str) for name in names):
        raise TypeError("a player is named by a str, \"random\" or \"sample\"")
    return _simulate(n, names, seed, records)
