#!/usr/bin/python3
"""Whole random-legal deals per second through the karvelon module, measured in one run:

- simulate: deals played in C++ by karvelon.simulate, timed inside C++ (the yardstick) and from Python;
- Deal: the same deals stepped from Python (legal bids or plays listed, one chosen at random, stepped);
- Env: the same through Env.reset/step, with the observation every step returns.

The yardstick of a Python step is the same step called from C++: simulate's random player lists the
legal bids or plays with the deal model, picks one and steps the deal, exactly what the Python loop does
through the binding. Each Python figure is given as a ratio to it, per step.

Run by hand, on an otherwise quiet machine:

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_python.py [--deals N] [--seed S]
"""

import argparse
import random
import time

import karvelon
from karvelon import _core


def step_deals_from_python(count, seed):
    """Plays `count` deals with random legal steps through Deal; returns (steps, seconds)."""
    rng = random.Random(seed)
    choice = rng.choice
    steps = 0
    start = time.perf_counter()
    for k in range(count):
        deal = karvelon.Deal(seed=seed + k // 9, deal_number=k % 9 + 1)
        while not deal.is_over():
            if deal.phase == "auction":
                deal.bid(choice(deal.legal_bids()))
            else:
                deal.play(choice(deal.legal_plays()))
            steps += 1
    return steps, time.perf_counter() - start


def step_env(count, seed):
    """Plays `count` episodes with random legal actions through Env; returns (steps, seconds)."""
    rng = random.Random(seed)
    choice = rng.choice
    env = karvelon.Env()
    steps = 0
    start = time.perf_counter()
    for k in range(count):
        env.reset(seed=seed + k)
        done = False
        while not done:
            _, _, done, _ = env.step(choice(env.legal_actions()))
            steps += 1
    return steps, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--deals", type=int, default=20000, help="deals for each measurement (20000)")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    n = options.deals
    random_players = ["random"] * 3

    cpp_steps, cpp_seconds = _core._time_simulate(n, random_players, options.seed)
    start = time.perf_counter()
    karvelon.simulate(n, random_players, seed=options.seed)
    simulate_seconds = time.perf_counter() - start
    sample_steps, sample_seconds = _core._time_simulate(n, ["sample"] * 3, options.seed)
    deal_steps, deal_seconds = step_deals_from_python(n, options.seed)
    env_steps, env_seconds = step_env(n, options.seed)

    cpp_step = cpp_seconds / cpp_steps
    print(f"{n} whole deals of random legal steps each, seed {options.seed}, one thread")
    print(f"{'':34} {'deals/s':>10} {'steps':>9} {'us/step':>8} {'x C++ step':>11}")

    def row(name, deals_seconds, steps, seconds):
        per_step = seconds / steps
        print(f"{name:34} {n / deals_seconds:10.0f} {steps:9d} {per_step * 1e6:8.2f} {per_step / cpp_step:11.2f}")

    row("C++ step (yardstick, in C++)", cpp_seconds, cpp_steps, cpp_seconds)
    row("karvelon.simulate, from Python", simulate_seconds, cpp_steps, simulate_seconds)
    row("Deal stepped from Python", deal_seconds, deal_steps, deal_seconds)
    row("Env.reset/step from Python", env_seconds, env_steps, env_seconds)
    print(f"{'(sample players, in C++)':34} {n / sample_seconds:10.0f} {sample_steps:9d} "
          f"{sample_seconds / sample_steps * 1e6:8.2f}")


if __name__ == "__main__":
    main()
