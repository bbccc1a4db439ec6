"""Reading a match record with the record's one reader, as standings read it: every number's range checked
and every game replayed under the rules and checked against the match its header names."""

from __future__ import annotations

import os
from typing import List, Union

from ._core import GameRecord, _read_record


class RecordError(ValueError):
    """A record that is not a whole match record: the message names the file, the line and the reason.
    `games` holds the games read before it."""

    def __init__(self, message: str, games: List[GameRecord]) -> None:
        super().__init__(message)
        self.games = games


def read_record(path: Union[str, os.PathLike], strict: bool = True) -> List[GameRecord]:
    """The games of the match record at `path`, in file order; each game's replay() gives it as a Deal.

    The record is read as `karvelon-match standings` reads it: the match's header and verdict lines and
    blank lines are skipped; every other line must be a whole game that replays under the rules and is a
    game of the match its header names (its index, shard, engines, seating and cards), there once. With
    `strict` (the default) a record that is not raises RecordError naming the line and why, as standings
    refuses it; a last line without its line end is a cut line. Without `strict`, records of different
    matches are read as `standings --mixed` reads them, and reading stops at a line that is refused, the
    games before it returned, as the viewer opens a record cut off by a stopped run. A file that is not
    there raises OSError; one that is no regular file, RecordError.
    """
    # Whether the file is there, as open() would say, without opening it: a pipe would wait for a writer.
    os.stat(path)
    games, error, line = _read_record(os.fsencode(path), strict)
    if error is not None and (strict or line == 0):
        raise RecordError(error, games)
    return games
