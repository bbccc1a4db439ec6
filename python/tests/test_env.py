"""The environment: an episode is a whole deal with zero-sum rewards, and the observation is laid out as
documented and the same whether taken from the deal or from a seat's view."""

import random

import pytest

import karvelon
from conftest import random_deal_steps, random_deals


def part(observation, name):
    start, length = next((s, n) for part_name, s, n in karvelon.OBSERVATION_LAYOUT if part_name == name)
    return observation[start:start + length]


def test_the_layout_covers_the_vector_once():
    end = 0
    for _, start, length in karvelon.OBSERVATION_LAYOUT:
        assert start == end and length > 0
        end += length
    assert end == karvelon.OBSERVATION_SIZE
    names = [name for name, _, _ in karvelon.OBSERVATION_LAYOUT]
    for name in ("hand", "played", "to_beat", "bids", "declarer", "cards_left", "bombs", "rocket", "springs"):
        assert name in names


@pytest.mark.parametrize("seed", [1, 2, 3, 4, 5, 6])
def test_an_episode_is_a_whole_deal_with_zero_sum_rewards(seed):
    env = karvelon.Env()
    rng = random.Random(seed)
    observation = env.reset(seed=seed)
    assert len(observation) == karvelon.OBSERVATION_SIZE
    steps = 0
    while True:
        assert observation == env.observation(env.to_act)
        actions = env.legal_actions()
        assert actions
        observation, rewards, done, info = env.step(rng.choice(actions))
        steps += 1
        assert info["to_act"] == env.to_act and info["phase"] == env.deal.phase
        if done:
            break
        assert rewards == (0, 0, 0)
    assert sum(rewards) == 0 and rewards == env.deal.scores()
    assert env.deal.phase in ("over", "void")
    assert (env.deal.phase == "void") == (rewards == (0, 0, 0))
    assert steps == len(env.deal.history)
    assert env.legal_actions() == []
    with pytest.raises(RuntimeError, match="reset"):
        env.step(0)


def test_a_refused_action_raises_and_changes_nothing():
    env = karvelon.Env()
    env.reset(seed=8)
    with pytest.raises(karvelon.IllegalBid):
        env.step(5)
    with pytest.raises(TypeError, match="bid"):
        env.step([0])
    env.step(3)
    before = env.observation(env.to_act)
    with pytest.raises(karvelon.IllegalPlay) as raised:
        env.step([])
    assert raised.value.code == 6
    with pytest.raises(TypeError, match="card codes"):
        env.step(3)
    assert env.observation(env.to_act) == before


def test_reset_deals_the_cards_asked_for():
    env = karvelon.Env()
    cards = karvelon.deal_set(5)[0]
    assert env.reset(cards=cards) == env.reset(seed=5)
    assert env.deal.cards == cards
    env.reset(cards=cards, first_bidder=2)
    assert env.to_act == 2
    with pytest.raises(RuntimeError, match="reset"):
        karvelon.Env().legal_actions()


def test_the_observation_is_what_the_seat_sees():
    for deal, rng in random_deals(12, seed=40):
        for _ in random_deal_steps(deal, rng):
            for seat in range(3):
                observation = deal.observation(seat)
                # The same from the seat's view, as an engine keeps it from the protocol's lines.
                assert observation == deal.view(seat).observation()
                hand = part(observation, "hand")
                assert [c for c in range(54) if hand[c]] == sorted(deal.hand(seat))
                played = part(observation, "played")
                for relative in range(3):
                    cards = played[54 * relative:54 * relative + 54]
                    assert [c for c in range(54) if cards[c]] == deal.played((seat + relative) % 3)
                assert part(observation, "cards_left") == [len(deal.hand((seat + r) % 3)) for r in range(3)]
                assert part(observation, "seat") == [int(s == seat) for s in range(3)]
                to_act = part(observation, "to_act")
                assert to_act == [int((seat + r) % 3 == deal.to_act) for r in range(3)]
                to_beat = part(observation, "to_beat")
                assert [c for c in range(54) if to_beat[c]] == sorted(deal.to_beat)
                leftover = part(observation, "leftover")
                shown = deal.phase in ("play", "over")
                assert [c for c in range(54) if leftover[c]] == (sorted(deal.leftover) if shown else [])
                assert part(observation, "free_lead") == [int(deal.free_lead)]
                assert part(observation, "springs") == list(deal.springs)
                bids = part(observation, "bids")
                for relative in range(3):
                    heard = [b for s, b in deal.bids if s == (seat + relative) % 3]
                    slot = heard[-1] + 1 if heard else 0
                    assert bids[5 * relative:5 * relative + 5] == [int(i == slot) for i in range(5)]
