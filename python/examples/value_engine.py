#!/usr/bin/env python3
"""Plays the value that train_value.py learned (weights.json beside this file) as a protocol engine."""
import json

import karvelon.engine
import train_value

train_value.weights[:] = json.loads(train_value.WEIGHTS.read_text())
karvelon.engine.run(bid=train_value.choose, play=train_value.choose)
