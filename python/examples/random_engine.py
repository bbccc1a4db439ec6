#!/usr/bin/env python3
"""An engine that bids and plays at random among the legal choices. It runs as it is in the console and
in karvelon-match: name this file as the engine (with the karvelon module installed, or PYTHONPATH
naming build/python)."""
import random

import karvelon.engine


# Asked out of its phase (a table that asks for a play in the auction), a seat has nothing legal to
# choose from: it answers 0 or the pass, which the kit checks like any answer.
def bid(view):
    return random.choice(view.legal_bids() or [0])


def play(view):
    return random.choice(view.legal_plays() or [[]])


karvelon.engine.run(bid=bid, play=play)
