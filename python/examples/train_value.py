#!/usr/bin/env python3
"""Learns a linear value of what a seat sees by playing deals against itself in karvelon.Env, and saves
it to weights.json beside this file: python3 train_value.py [EPISODES]. value_engine.py plays it."""
import json
import random
import sys
from pathlib import Path

import karvelon

WEIGHTS = Path(__file__).with_name("weights.json")
weights = [0.0] * karvelon.OBSERVATION_SIZE


def value(observation):
    return sum(w * x for w, x in zip(weights, observation))


def choose(deal, explore=0.0):
    """The action after which the acting seat's observation is worth most; a random one now and then.
    `deal` is a Deal in training and the engine's SeatView at the table: both step a copy to look ahead."""
    seat, auction = deal.to_act, deal.phase == "auction"
    actions = deal.legal_bids() if auction else deal.legal_plays()
    if random.random() < explore:
        return random.choice(actions)

    def worth(action):
        after = deal.copy()
        after.bid(action) if auction else after.play(action)
        return value(after.observation(seat))

    return max(actions, key=worth)


if __name__ == "__main__":
    try:
        [episodes] = [int(word) for word in sys.argv[1:]] or [2000]
    except ValueError:
        sys.exit("usage: python3 train_value.py [EPISODES]")
    env = karvelon.Env()
    for episode in range(episodes):
        env.reset(seed=episode)
        seen, done = [], False
        while not done:
            seat = env.to_act
            _, rewards, done, _ = env.step(choose(env.deal, explore=0.1))
            seen.append((seat, env.observation(seat)))
        for seat, observation in seen:  # every position moves toward its seat's result
            error = rewards[seat] / 1000 - value(observation)
            for i, x in enumerate(observation):
                weights[i] += 0.0005 * error * x
    WEIGHTS.write_text(json.dumps(weights))
