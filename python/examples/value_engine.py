#!/usr/bin/env python3
"""Plays the value that train_value.py learned (weights.json beside this file) as a protocol engine."""
import json
import sys

import karvelon.engine
import train_value

if not train_value.WEIGHTS.exists():
    sys.exit(f"{train_value.WEIGHTS} is not there yet: train it first with python3 python/examples/train_value.py")
train_value.weights[:] = json.loads(train_value.WEIGHTS.read_text())
karvelon.engine.run(bid=train_value.choose, play=train_value.choose)
