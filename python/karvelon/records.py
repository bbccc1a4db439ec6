"""Reading a match record: one JSON line a game, each read by the record's one reader, which checks every
number's range and replays the game under the rules."""

from __future__ import annotations

import json
import os
from typing import List, Union

from ._core import GameRecord, _parse_record_line


class RecordError(ValueError):
    """A line of a record that is not a game of a match record; the message names the file, the line and
    the reason. `games` holds the games read before it."""

    def __init__(self, message: str, games: List[GameRecord]) -> None:
        super().__init__(message)
        self.games = games


def _is_match_line(line: bytes) -> bool:
    """A line that describes the match rather than a game: a JSON object with the key "match" (the
    header) or "verdict" (the sequential test's decision, appended when it stopped the match)."""
    if not line.lstrip().startswith(b"{"):
        return False
    try:
        value = json.loads(line)
    except ValueError:
        return False
    return isinstance(value, dict) and "game" not in value and ("match" in value or "verdict" in value)


def read_record(path: Union[str, os.PathLike], strict: bool = True) -> List[GameRecord]:
    """The games of the match record at `path`, in file order; each game's replay() gives it as a Deal.

    Lines that describe the match (a JSON object with the key "match" or "verdict") and empty lines are
    skipped. Every other line must be a whole game that replays under the rules. With `strict` (the
    default) a line that is not raises RecordError naming the line and why; without it, reading stops
    there and the games before it are returned, as the viewer opens a record whose last line was cut off
    by a stopped run.
    """
    games: List[GameRecord] = []
    with open(path, "rb") as file:
        for number, line in enumerate(file, 1):
            if not line.strip() or _is_match_line(line):
                continue
            try:
                games.append(_parse_record_line(line, number))
            except ValueError as error:
                if not strict:
                    break
                raise RecordError(f"{os.fspath(path)}, line {number}: {error}", games) from None
    return games
