"""A deal stepped from Python: the legal plays listed are exactly those the validation accepts, the steps
follow the referee's deal model, and a deal copies, pickles and views as it should."""

import copy
import itertools
import pickle
import random

import pytest

import karvelon
from conftest import cards_of, deal_with, random_deal_steps, random_deals


def canonical(play, hand):
    """The play as the list names it: for each rank, the hand's lowest codes of that rank, highest first."""
    taken = []
    for rank in sorted({code // 4 for code in play}):
        count = sum(1 for code in play if code // 4 == rank)
        taken += sorted(code for code in hand if code // 4 == rank)[:count]
    return sorted(taken, reverse=True)


def test_listed_plays_are_exactly_those_the_validation_accepts():
    """Over many random deals: every listed play is accepted, each once, made of the hand's lowest codes
    of its ranks; the pass is listed exactly when it is allowed; and every accepted play of up to four
    cards, and every accepted one of random larger sets of cards, is listed."""
    positions = 0
    for deal, rng in random_deals(90, seed=300):
        for _ in random_deal_steps(deal, rng):
            if deal.phase != "play":
                continue
            positions += 1
            hand = deal.hand(deal.to_act)
            listed = deal.legal_plays()
            keys = {tuple(play) for play in listed}
            assert len(keys) == len(listed)
            assert ([] in listed) == (deal.check([]) == 0)
            for play in listed:
                assert deal.check(play) == 0, play
                assert play == canonical(play, hand), play
            if positions % 7 == 0:
                candidates = itertools.chain.from_iterable(itertools.combinations(hand, n) for n in range(1, 5))
            else:
                candidates = (rng.sample(hand, rng.randint(1, len(hand))) for _ in range(40))
            for cards in candidates:
                if deal.check(cards) == 0:
                    assert tuple(canonical(cards, hand)) in keys, cards
    assert positions > 2000


def test_the_steps_follow_the_deal_model():
    """An auction won by a bid of 3, the hand-over, two passes giving a free lead, and the end."""
    taken = set()
    west = cards_of("3 4 5 6 7 8 9 10 J Q K A 2 2 2 BJ RJ", taken)
    deal = karvelon.Deal(cards=deal_with(west))
    assert (deal.phase, deal.to_act, deal.declarer, deal.high_bid) == ("auction", 0, None, None)
    assert deal.legal_plays() == []
    deal.bid(3)
    assert (deal.phase, deal.to_act, deal.declarer, deal.high_bid) == ("play", 0, 0, 3)
    assert len(deal.hand(0)) == 20 and set(deal.leftover) <= set(deal.hand(0))
    assert deal.free_lead and [] not in deal.legal_plays()
    deal.play(cards_of("3"))
    assert deal.to_beat == cards_of("3") and deal.to_beat_seat == 0 and not deal.free_lead
    deal.play([])
    deal.play([])
    # Two passes: West leads freely again, and may not pass.
    assert (deal.to_act, deal.to_beat, deal.to_beat_seat, deal.passes, deal.free_lead) == (0, [], None, 2, True)
    assert deal.legal_plays()[0] != []
    deal.play(cards_of("BJ RJ"))
    # Nothing but a pass follows the rocket.
    assert deal.legal_plays() == [[]]
    assert deal.rocket == 1
    deal.play([])
    deal.play([])
    assert deal.springs == (0, 1)
    while not deal.is_over():
        deal.play(deal.legal_plays()[-1] if deal.to_act == 0 else [])
    assert deal.phase == "over" and deal.to_act == 0
    # West went out with the defenders never playing a card: a spring doubles the unit.
    assert deal.springs == (0, 1) and deal.unit == 3 * 2 * 2
    assert deal.scores() == (200 * 12, -100 * 12, -100 * 12)
    assert deal.history[:3] == [("bid", 0, 3), ("play", 0, cards_of("3")), ("play", 1, [])]
    assert deal.played(0) == sorted(west + deal.leftover)


def test_three_zero_bids_void_the_deal():
    deal = karvelon.Deal(seed=2, first_bidder=1)
    for seat in (1, 2, 0):
        assert deal.to_act == seat
        deal.bid(0)
    assert (deal.phase, deal.is_over(), deal.scores(), deal.declarer) == ("void", True, (0, 0, 0), None)
    assert deal.legal_bids() == [] and deal.legal_plays() == []


def test_the_highest_bid_wins_and_legal_bids_top_it():
    deal = karvelon.Deal(seed=4)
    assert deal.legal_bids() == [0, 1, 2, 3]
    deal.bid(2)
    assert deal.legal_bids() == [0, 3]
    deal.bid(1)  # accepted, and counts for nothing
    deal.bid(0)
    assert (deal.declarer, deal.high_bid, deal.to_act, deal.bids) == (0, 2, 0, [(0, 2), (1, 1), (2, 0)])


def test_generated_deals_are_the_runners():
    for number in (1, 2, 9):
        deal = karvelon.Deal(seed=77, deal_number=number)
        assert deal.cards == karvelon.deal_set(77)[number - 1]
        assert deal.first_bidder == (number - 1) % 3
        assert deal.hand(0) == sorted(deal.cards[:17], reverse=True)
    assert karvelon.Deal(seed=77).cards != karvelon.Deal(seed=78).cards
    assert sorted(karvelon.Deal().cards) == list(range(54))
    with pytest.raises(ValueError, match="deal_number"):
        karvelon.Deal(seed=1, deal_number=10)


def test_copies_and_pickles_are_independent_and_equal():
    deal, rng = next(random_deals(1, seed=9))
    steps = random_deal_steps(deal, rng)
    for _ in range(20):
        next(steps)
    for twin in (deal.copy(), copy.copy(deal), copy.deepcopy(deal), pickle.loads(pickle.dumps(deal))):
        assert (twin.history, twin.cards, twin.observation(1)) == (deal.history, deal.cards, deal.observation(1))
        twin.play(twin.legal_plays()[-1])
        assert len(twin.history) == len(deal.history) + 1
    for _ in steps:
        pass
    assert deal.is_over() and sum(deal.scores()) == 0


def test_a_seat_sees_its_own_hand_and_the_table():
    deal, rng = next(random_deals(1, seed=21))
    for _ in random_deal_steps(deal, rng):
        for seat in range(3):
            view = deal.view(seat)
            assert view.hand() == deal.hand(seat)
            assert [view.cards_left(s) for s in range(3)] == [len(deal.hand(s)) for s in range(3)]
            assert view.history == deal.history
            assert (view.to_act, view.phase, view.to_beat, view.free_lead) == (
                deal.to_act, deal.phase, deal.to_beat, deal.free_lead)
            if deal.to_act == seat:
                assert view.legal_bids() == deal.legal_bids()
                assert view.legal_plays() == deal.legal_plays()
    assert deal.view(0).scores() == deal.scores()


def test_a_view_steps_only_its_own_seat_to_look_ahead():
    deal = karvelon.Deal(seed=13)
    deal.bid(3)
    waiting = deal.view(1).copy()
    with pytest.raises(karvelon.IllegalPlay, match="own seat") as raised:
        waiting.play([])
    assert raised.value.code == -1
    with pytest.raises(karvelon.IllegalBid, match="no bid now"):
        waiting.bid(0)
    leading = deal.view(0)
    ahead = leading.copy()
    lead = ahead.legal_plays()[0]
    ahead.play(lead)
    deal.play(lead)
    assert ahead.observation(0) == deal.observation(0)
    assert leading.history == [("bid", 0, 3)]
    with pytest.raises(ValueError, match="hidden"):
        ahead.observation(1)
