"""The card rules through the module: the classifier, the validation with each of its codes, and bad input
answered with exceptions."""

import itertools

import pytest

import karvelon
from karvelon import HandType
from conftest import cards_of, deal_with

CLASSIFY_CASES = [
    ("", HandType.PASS, 0),
    ("BJ RJ", HandType.ROCKET, 13),
    ("5 5 5 5", HandType.BOMB, 2),
    ("2", HandType.SINGLE, 12),
    ("BJ", HandType.SINGLE, 13),
    ("RJ", HandType.SINGLE, 13),  # the jokers are equal
    ("K K", HandType.PAIR, 10),
    ("7 7 7", HandType.TRIPLE, 4),
    ("7 7 7 3", HandType.TRIPLE_WITH_ONE, 4),
    ("2 2 2 BJ", HandType.TRIPLE_WITH_ONE, 12),
    ("7 7 7 3 3", HandType.TRIPLE_WITH_PAIR, 4),
    ("3 4 5 6 7", HandType.STRAIGHT, 0),
    ("10 J Q K A", HandType.STRAIGHT, 7),
    ("J Q K A 2", HandType.ILLEGAL, None),  # no 2 in a straight
    ("3 4 5 6", HandType.ILLEGAL, None),
    ("3 3 4 4 5 5", HandType.PAIR_RUN, 0),
    ("Q Q K K A A", HandType.PAIR_RUN, 9),
    ("K K A A 2 2", HandType.ILLEGAL, None),
    ("3 3 4 4", HandType.ILLEGAL, None),
    ("3 3 3 4 4 4", HandType.TRIPLE_RUN, 0),
    ("A A A 2 2 2", HandType.TRIPLE_RUN, 11),  # a triple run may end on the 2s
    ("K K K A A A 2 2 2", HandType.TRIPLE_RUN, 10),
    ("3 3 3 4 4 4 9 J", HandType.TRIPLE_RUN_SINGLE_WINGS, 0),
    ("3 3 3 4 4 4 9 9 J J", HandType.TRIPLE_RUN_PAIR_WINGS, 0),
    ("8 8 8 8 3 5", HandType.FOUR_WITH_TWO_SINGLES, 5),
    ("8 8 8 8 3 3", HandType.FOUR_WITH_TWO_SINGLES, 5),
    ("8 8 8 8 BJ RJ", HandType.FOUR_WITH_TWO_SINGLES, 5),
    ("8 8 8 8 3 3 5 5", HandType.FOUR_WITH_TWO_PAIRS, 5),
    ("3 3 3 3 4 4 4 4", HandType.FOUR_WITH_TWO_PAIRS, 0),
    ("3 5", HandType.ILLEGAL, None),
    ("BJ RJ 3", HandType.ILLEGAL, None),
]


@pytest.mark.parametrize("faces, hand_type, key", CLASSIFY_CASES, ids=[c[0] or "pass" for c in CLASSIFY_CASES])
def test_classify(faces, hand_type, key):
    cards = cards_of(faces)
    assert karvelon.classify(cards) == (hand_type, key)
    # Neither the order of the cards nor the suits decide.
    assert karvelon.classify(list(reversed(cards))) == (hand_type, key)


# (play, hand, to_beat, code): a hand of 3 3 4 5 5 5 6 7 8 9 2 BJ RJ
HAND = "3 3 4 5 5 5 6 7 8 9 2 BJ RJ"
CHECK_CASES = [
    ("3", "", 0),  # a free lead takes any hand type
    ("5 5 5 3", "", 0),
    ("4 5 6 7 8", "", 0),
    ("3 4", "", 1),  # no hand type
    ("K", "", 2),  # not in the hand
    ("3 3 3", "", 2),  # a code twice needs two cards
    ("3 3", "4", 3),  # another type
    ("5 6 7 8 9", "3 4 5 6 7 8", 4),  # another number of cards
    ("4", "4", 5),  # not higher
    ("BJ", "RJ", 5),  # the jokers are equal
    ("2", "BJ", 5),
    ("5 5 5 3", "2 2 2 BJ", 5),  # a triple with one is keyed by its triple
    ("", "", 6),  # no pass on a free lead
    ("", "4", 0),
    ("RJ", "4", 0),
    ("BJ RJ", "4 4 4 4", 0),  # the rocket beats a bomb
    ("6 7 8 9 2", "3 4 5 6 7", 1),
]


@pytest.mark.parametrize("play, to_beat, code", CHECK_CASES, ids=[f"{c[0]}/{c[1]}" for c in CHECK_CASES])
def test_check_play(play, to_beat, code):
    cards = [0, 0, 1] if play == "3 3 3" else cards_of(play)  # "3 3 3": a code given twice
    assert karvelon.check_play(cards, cards_of(HAND), cards_of(to_beat)) == code


def test_nothing_but_a_pass_follows_the_rocket():
    hand = cards_of("5 5 5 5 2")
    assert karvelon.check_play(cards_of("5 5 5 5"), hand, cards_of("BJ RJ")) == 5
    assert karvelon.check_play([], hand, cards_of("BJ RJ")) == 0
    assert karvelon.check_play(cards_of("5 5 5 5"), hand, cards_of("4 4 4 4")) == 0
    assert karvelon.check_play(cards_of("5 5 5 5"), hand, cards_of("6 6 6 6")) == 5


# West: 3 3 4 5 5 5 6 7 8 9 10 J Q A 2 2 BJ; South: 3 3 4 6 6 7 8 9 9 10 J Q K K A 2 RJ.
WEST = [0, 1, 4, 8, 9, 10, 12, 16, 20, 24, 28, 32, 36, 44, 48, 49, 52]
SOUTH = [2, 3, 5, 13, 14, 17, 21, 25, 26, 29, 33, 37, 40, 41, 45, 50, 53]


def opening_deal():
    """West bids 3 and leads; South follows."""
    deal = karvelon.Deal(cards=deal_with(WEST, SOUTH))
    deal.bid(3)
    return deal


def deal_state(deal):
    return (deal.history, [deal.hand(s) for s in range(3)], deal.to_act, deal.to_beat, deal.passes, deal.springs)


# (West's lead, if any, then the refused play, its code)
ILLEGAL_PLAYS = [
    (None, [0, 4], 1),  # 3 4: no hand type
    (None, [40], 2),  # South's king
    (None, [0, 0], 2),  # a pair of one card
    ([16], [13, 14], 3),  # a pair on a single
    ([4, 8, 12, 16, 20], [17, 21, 25, 29, 33, 37], 4),  # six in a row on five
    ([28], [13], 5),  # a 6 on a 10
    ([52], [53], 5),  # the jokers are equal
    (None, [], 6),  # a pass as the opening lead
]


@pytest.mark.parametrize("lead, play, code", ILLEGAL_PLAYS, ids=[f"{c[1]}-{c[2]}" for c in ILLEGAL_PLAYS])
def test_illegal_play_carries_its_code_and_changes_nothing(lead, play, code):
    deal = opening_deal()
    if lead is not None:
        deal.play(lead)
    state = deal_state(deal)
    assert deal.check(play) == code
    with pytest.raises(karvelon.IllegalPlay) as raised:
        deal.play(play)
    assert raised.value.code == code
    assert f"Error {code}" in str(raised.value)
    assert isinstance(raised.value, ValueError)
    assert deal_state(deal) == state


def test_a_step_out_of_turn_or_out_of_phase_is_refused():
    deal = karvelon.Deal(seed=5)
    with pytest.raises(karvelon.IllegalPlay) as raised:
        deal.play([0])
    assert raised.value.code == -1 and "auction" in str(raised.value)
    with pytest.raises(karvelon.IllegalBid, match="not South's"):
        deal.bid(1, seat=1)
    with pytest.raises(karvelon.IllegalBid, match="not 4"):
        deal.bid(4)
    deal.bid(1, seat=0)
    deal.bid(3)
    with pytest.raises(karvelon.IllegalBid, match="in the play"):
        deal.bid(0)
    with pytest.raises(karvelon.IllegalPlay, match="not West's"):
        deal.play([], seat=0)
    assert deal.bids == [(0, 1), (1, 3)]


BAD_CARDS = [
    ([54], ValueError, "0..53"),
    ([-1], ValueError, "0..53"),
    ([2**70], ValueError, "0..53"),
    (["3"], TypeError, "int"),
    ([1.0], TypeError, "int"),
    (list(range(21)), ValueError, "^21 cards; a play holds at most 20$"),
    (range(30), ValueError, "^30 cards; a play holds at most 20$"),
    (itertools.cycle(range(54)), ValueError, "^more than 20 cards; a play holds at most 20$"),
    (5, TypeError, "sequence"),
]


@pytest.mark.parametrize("cards, error, text", BAD_CARDS, ids=[str(c[0])[:20] for c in BAD_CARDS])
def test_bad_cards_raise_a_clear_exception(cards, error, text):
    deal = opening_deal()
    state = deal_state(deal)
    for call in (karvelon.classify, deal.play, deal.check, lambda c: karvelon.check_play(c, [0], [])):
        with pytest.raises(error, match=text):
            call(cards)
    assert deal_state(deal) == state


def test_endless_iterables_are_read_to_their_bound_and_refused():
    """Each reader of cards takes an iterable as far as one past its rule's bound, and not the whole."""
    view = karvelon.Deal(seed=1).view(0)
    for call, text in [
        (lambda c: karvelon.Deal(cards=c), "more than 54 cards; a deal holds at most 54"),
        (lambda c: karvelon.check_play([0], c, []), "more than 20 cards; the hand holds at most 20"),
        (lambda c: karvelon.check_play([0], [0], c), "more than 20 cards; the play to beat holds at most 20"),
        (lambda c: view._start(0, c), "more than 17 cards; a dealt hand holds at most 17"),
        (lambda c: view._hear_leftover(0, c), "more than 3 cards; the leftover holds at most 3"),
        (lambda c: view._hear_play(1, c), "more than 20 cards; a play holds at most 20"),
        (lambda c: view.play(c), "more than 20 cards; a play holds at most 20"),
    ]:
        counter = itertools.count()
        with pytest.raises(ValueError, match=text):
            call(code % 54 for code in counter)
        # Read no further than one past the bound.
        assert next(counter) <= 55
    # An iterable within its bound is read whole.
    assert karvelon.Deal(cards=iter(karvelon.deal_set(3)[0])).cards == karvelon.deal_set(3)[0]


@pytest.mark.parametrize("call, error, text", [
    (lambda: karvelon.card_name(54), ValueError, "^a card code is 0..53, not 54$"),
    (lambda: karvelon.card_name(-1), ValueError, "a card code is 0..53, not -1"),
    (lambda: karvelon.deal_set(-1), ValueError, "^seed is 0..4294967295, not -1$"),
    (lambda: karvelon.deal_set(2**32), ValueError, "seed is 0..4294967295, not 4294967296"),
    (lambda: karvelon.Deal(seed=2**100), ValueError, "seed is 0..4294967295, not one that large"),
    (lambda: karvelon.Deal(seed=1.0), TypeError, "seed is an int, not float"),
    (lambda: karvelon.Deal(seed=1, deal_number=0), ValueError, "^deal_number is 1..9, not 0$"),
    (lambda: karvelon.Deal(seed=1, deal_number=2**70), ValueError, "deal_number is 1..9, not one that large"),
    (lambda: karvelon.Env().reset(seed=-3), ValueError, "seed is 0..4294967295, not -3"),
    (lambda: karvelon.simulate(1, ["random"] * 3, seed=1, records=True)[1][0].replay(steps=-1), ValueError,
     "^steps is 0 or more, not -1$"),
])
def test_out_of_range_arguments_name_the_argument_and_its_range(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_a_card_twice_or_a_wrong_pack_raises_value_error():
    with pytest.raises(ValueError, match="twice"):
        karvelon.classify([4, 4])
    with pytest.raises(ValueError, match="twice"):
        karvelon.check_play([4], [4, 4], [])
    cards = list(range(54))
    cards[10] = 11
    with pytest.raises(ValueError, match="twice"):
        karvelon.Deal(cards=cards)
    with pytest.raises(ValueError, match="54 card codes"):
        karvelon.Deal(cards=list(range(53)))
    with pytest.raises(ValueError, match="0..53"):
        karvelon.Deal(cards=list(range(1, 55)))
    with pytest.raises(ValueError, match="not both"):
        karvelon.Deal(cards=list(range(54)), seed=1)
    with pytest.raises(ValueError, match="no hand type"):
        karvelon.check_play([4], [4], [0, 4])


@pytest.mark.parametrize("seat", [-1, 3, 100])
def test_a_wrong_seat_raises_value_error(seat):
    deal = karvelon.Deal(seed=1)
    for call in (deal.hand, deal.observation, deal.view, deal.played,
                 lambda s: karvelon.Deal(seed=1, first_bidder=s), lambda s: deal.bid(0, seat=s)):
        with pytest.raises(ValueError, match="seat is 0"):
            call(seat)
    view = deal.view(0)
    with pytest.raises(ValueError, match="hidden"):
        view.hand(1)
    with pytest.raises(ValueError, match="seat is 0"):
        view.cards_left(seat)
