"""A reset/step environment over the deal model, in the shape the card-game toolkits use."""

from __future__ import annotations

import numbers
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

from ._core import Deal

Action = Union[int, List[int]]


class Env:
    """One deal at a time, every seat acting in turn.

    reset() deals and returns the observation of the seat to act. step(action) takes that seat's action
    (a bid 0..3 in the auction, a list of card codes in the play, [] for a pass) and returns
    (observation, rewards, done, info): the observation of the seat to act next, the three seats' rewards
    (West, South, East), which are (0, 0, 0) until the deal is over and then its scores in the referee's
    units (they sum to zero; a void deal scores nothing), whether the deal is over, and a dict with
    "to_act" and "phase". An action the rules refuse raises IllegalBid or IllegalPlay and changes
    nothing.

    Observations are lists of OBSERVATION_SIZE ints laid out as OBSERVATION_LAYOUT says, seats counted from
    the observer, so one policy serves every seat.
    """

    # Also what an Env made by __new__ alone holds, so that it says to reset() like a fresh one.
    _deal: Optional[Deal] = None

    def __init__(self) -> None:
        self._deal = None

    def reset(
        self,
        seed: Optional[int] = None,
        cards: Optional[Sequence[int]] = None,
        first_bidder: Optional[int] = None,
    ) -> List[int]:
        """Deals afresh: deal 1 of the set karvelon-match generates with --seed `seed`, the 54 `cards` in
        the deal set's order, or (neither) a fresh random deal. Returns the first bidder's observation."""
        self._deal = Deal(cards=cards, seed=seed, first_bidder=first_bidder)
        return self._deal.observation(self._deal.to_act)

    @property
    def deal(self) -> Deal:
        """The deal in progress (not a copy)."""
        if self._deal is None:
            raise RuntimeError("no deal yet: call reset() first")
        return self._deal

    @property
    def to_act(self) -> int:
        """The seat whose action step() takes next."""
        return self.deal.to_act

    def legal_actions(self) -> List[Action]:
        """The actions the seat to act may take: bids in the auction, plays (a pass as []) in the play,
        none once the deal is over."""
        deal = self.deal
        if deal.phase == "auction":
            return deal.legal_bids()
        return deal.legal_plays()

    def observation(self, seat: int) -> List[int]:
        """What `seat` sees now."""
        return self.deal.observation(seat)

    def step(self, action: Action) -> Tuple[List[int], Tuple[int, int, int], bool, Dict[str, Any]]:
        deal = self.deal
        if deal.is_over():
            raise RuntimeError("the deal is over: call reset() for the next")
        if deal.phase == "auction":
            if not isinstance(action, numbers.Integral) or isinstance(action, bool):
                raise TypeError(f"in the auction an action is a bid 0..3, not {action!r}")
            deal.bid(int(action))
        else:
            if isinstance(action, numbers.Integral):
                raise TypeError(f"in the play an action is a list of card codes ([] to pass), not {action!r}")
            deal.play(action)
        done = deal.is_over()
        rewards = deal.scores() if done else (0, 0, 0)
        info = {"to_act": deal.to_act, "phase": deal.phase}
        return deal.observation(deal.to_act), rewards, done, info
