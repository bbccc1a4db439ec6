#!/usr/bin/env python3
"""An engine that bids and plays at random among the legal choices. It runs as it is in the console and
in karvelon-match: name this file as the engine (with the karvelon module installed, or PYTHONPATH
naming build/python)."""
import random

import karvelon.engine


def bid(view):
    return random.choice(view.legal_bids())


def play(view):
    return random.choice(view.legal_plays())


karvelon.engine.run(bid=bid, play=play)
