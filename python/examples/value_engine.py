#!/usr/bin/env python3
"""Plays the value that train_value.py learned (weights.json beside this file) as a protocol engine."""
import json
import sys

import karvelon.engine
import train_value

if not train_value.WEIGHTS.exists():
    sys.exit(f"{train_value.WEIGHTS} is not there yet: train it first with python3 python/examples/train_value.py")
train_value.weights[:] = json.loads(train_value.WEIGHTS.read_text())


# Each question is answered from the choices of its own kind; asked out of its phase, the seat has none
# and answers 0 or the pass, which the kit checks like any answer.
def bid(view):
    return train_value.choose(view) if view.legal_bids() else 0


def play(view):
    return train_value.choose(view) if view.legal_plays() else []


karvelon.engine.run(bid=bid, play=play)
