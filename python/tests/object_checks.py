"""Checks of the module's objects, each run in a process of its own by test_objects.py, so that a check
that ends the interpreter fails its own test and no other:

    object_checks.py pickle CLASS PROTOCOL   objects of CLASS in their states pickle and copy whole
    object_checks.py uninitialised CLASS     one made by __new__ alone refuses every use with an exception
    object_checks.py bad-state CLASS         a state that is none of CLASS's raises ValueError or TypeError
    object_checks.py hostile-arguments       every function and method, given odd arguments, raises

It exits 0 when the check holds, 1 with the reason when not."""

import copy
import itertools
import json
import pickle
import random
import sys

import karvelon
import karvelon._core as core
import karvelon.engine


def deals():
    """A deal at its start, in the auction, in the play, over, and void."""
    rng = random.Random(5)
    start = karvelon.Deal(seed=3, deal_number=2)
    auction = start.copy()
    auction.bid(1)
    play = karvelon.Deal(seed=3)
    play.bid(3)
    for _ in range(7):
        play.play(rng.choice(play.legal_plays()))
    over = play.copy()
    while not over.is_over():
        over.play(rng.choice(over.legal_plays()))
    void = karvelon.Deal(seed=3)
    for _ in range(3):
        void.bid(0)
    return [start, auction, play, over, void]


def kit_view():
    """The engine kit's view after the table's lines (the last one a bid after the auction, which it
    ignores), asked to play: its turn taken."""
    conversation = karvelon.engine._Conversation(lambda view: 3, lambda view: view.legal_plays()[-1], None)
    deal = karvelon.Deal(seed=8)
    for line in ("INFO 1,4,1,9,9,3150", "DEAL B" + ",".join(map(str, deal.hand(1))), "BID A3",
                 "LEFTOVER A" + ",".join(map(str, deal.leftover)), "PLAY A" + str(min(deal.hand(0))),
                 "BID C2"):
        conversation.answer(line)
    conversation.view._take_turn()
    return conversation.view


def views():
    return [karvelon.SeatView(), kit_view()] + [deal.view(seat) for deal in deals() for seat in range(3)]


def games():
    """Games as simulate gives them, and one read from a line that ended in a fault."""
    _, played = karvelon.simulate(4, ["random", "sample", "random"], seed=12, records=True)
    return played + [faulty_game()]


def faulty_game():
    _, [record] = karvelon.simulate(1, ["random"] * 3, seed=31, records=True)
    game = json.loads(record.to_line())
    kept = len(record.plays) // 2
    deal = record.replay(steps=len(record.bids) + kept)
    scores = [350, 350, 350]
    scores[deal.to_act] = -700
    game.update(plays=game["plays"][:kept], bombs=deal.bombs, rocket=deal.rocket, springs=list(deal.springs),
                scores=scores, fault={"seat": deal.to_act, "engine": "random", "kind": "play",
                                      "detail": "Error 1", "reply": "PLAY A3,4", "cards": [0, 4]})
    return karvelon._core._parse_record_line(json.dumps(game) + "\n", 7)


def envs():
    env = karvelon.Env()
    env.reset(seed=4)
    env.step(3)
    return [karvelon.Env(), env]


def deal_look(deal):
    return (deal.cards, deal.first_bidder, deal.history, deal.phase, deal.to_act, deal.scores(),
            deal.legal_bids(), deal.legal_plays(), [deal.observation(seat) for seat in range(3)])


def view_look(view):
    return (view.seat, view.first_bidder, view.hand(), view.leftover, view.history, view.phase, view.to_act,
            view.legal_bids(), view.legal_plays(), [view.cards_left(s) for s in range(3)], view.observation())


def fault_look(fault):
    return (fault.kind, fault.seat, fault.engine, fault.detail, fault.reply, fault.cards, fault.code)


def game_look(game):
    return (game.to_line(), game.line, None if game.fault is None else fault_look(game.fault))


def env_look(env):
    return None if env._deal is None else (deal_look(env.deal), env.legal_actions())


# Each class: its objects, what shows one whole, and arguments for its methods that need some.
CLASSES = {
    "Deal": (deals, deal_look),
    "SeatView": (views, view_look),
    "GameRecord": (games, game_look),
    "RecordFault": (lambda: [faulty_game().fault], fault_look),
    "Env": (envs, env_look),
}
ARGUMENTS = {"hand": (0,), "bid": (0,), "play": ([],), "observation": (0,), "view": (0,), "check": ([],),
             "played": (0,), "cards_left": (0,), "__deepcopy__": ({},), "_start": (0, list(range(17))),
             "_hear_bid": (0, 0), "_hear_leftover": (0, [51, 52, 53]), "_hear_play": (0, [1]),
             "__reduce_ex__": (2,), "step": (0,)}


def check_pickle(name, protocol):
    make, look = CLASSES[name]
    for original in make():
        expected = look(original)
        twins = [pickle.loads(pickle.dumps(original, protocol=protocol)), copy.copy(original),
                 copy.deepcopy(original)]
        if name != "Env":
            reduced = original.__reduce__()
            twins.append(reduced[0](*reduced[1]))
            twins[-1].__setstate__(reduced[2])
        for twin in twins:
            assert type(twin) is type(original) and look(twin) == expected, (protocol, expected, look(twin))
        assert look(original) == expected
    if name == "SeatView":
        check_view_told_too_much(protocol)


def check_view_told_too_much(protocol):
    """A view told more than any deal holds follows on and copies, but is not pickled; a new deal makes
    it whole again."""
    view = kit_view()
    for _ in range(600):
        view._hear_bid(2, 1)
    try:
        pickle.dumps(view, protocol=protocol)
    except ValueError as error:
        assert "more than any deal holds" in str(error), error
    else:
        raise AssertionError("a view told too much was pickled")
    assert view_look(copy.copy(view)) == view_look(view)
    view._start(0, list(range(17)))
    assert view_look(pickle.loads(pickle.dumps(view, protocol=protocol))) == view_look(view)


def check_uninitialised(name):
    cls = getattr(karvelon, name)
    empty = cls.__new__(cls)
    # The Env is the module's Python class: it says, as a fresh one does, that there is no deal yet.
    error = RuntimeError if name == "Env" else TypeError
    text = "no deal yet" if name == "Env" else "made by __new__ alone"
    uses = [("repr", repr), ("str", str), ("copy", copy.copy), ("deepcopy", copy.deepcopy)]
    uses += [(f"pickle {p}", lambda x, p=p: pickle.dumps(x, protocol=p)) for p in range(6)]
    if name == "Env":
        # A Python object copies and pickles as it is; only its questions need a deal.
        for _, use in uses:
            use(empty)
        uses = []
    for attribute in sorted(vars(cls) if name == "Env" else dir(cls)):
        if attribute in ("__init__", "__setstate__", "__new__", "__class__", "__getattribute__", "__setattr__",
                         "__delattr__", "__init_subclass__", "__subclasshook__", "__dir__", "__format__",
                         "__sizeof__", "__eq__", "__ne__", "__hash__", "__lt__", "__le__", "__gt__", "__ge__",
                         "__doc__", "__module__", "__dict__", "__weakref__", "__annotations__", "_deal"):
            continue
        found = getattr(cls, attribute)
        if isinstance(found, property):
            uses.append((attribute, lambda x, a=attribute: getattr(x, a)))
        elif callable(found):
            uses.append((attribute, lambda x, a=attribute: getattr(x, a)(*ARGUMENTS.get(a, ()))))
    if name == "Env":
        uses = [(what, use) for what, use in uses if what not in ("reset", "__class_getitem__")]
    assert len(uses) >= 5, uses
    for what, use in uses:
        try:
            use(empty)
        except error as raised:
            assert text in str(raised), (what, raised)
        else:
            raise AssertionError(f"{what} on {name}.__new__({name}) raised nothing")
    if name in ("Deal", "SeatView"):
        empty.__init__()
        assert empty.phase == "auction" and pickle.loads(pickle.dumps(empty)).history == []


BAD_STATES = {
    "Deal": [(), (list(range(54)), 0), (list(range(53)), 0, []), (list(range(54)), 5, []),
             (list(range(54)), 0, [7]), (list(range(54)), 0, [3, [99]]), (list(range(54)), "0", []),
             (list(range(54)), 0, "steps")],
    "SeatView": [[("start", 5, -1, [])], [("deal", 0, -1, [])], [("bid",)], [("leftover", 0, -1, [1])],
                 [("play", None, -1, [])], [("start", 0, -1, list(range(30)))], "tellings",
                 [("turn", -1, -1, [])] * (2 + 2 * 256 + 1)],
    "GameRecord": [("not a line", 1), ("{}", 1), (b"{}", 1), ("x",), ("{}", -1)],
    "RecordFault": [(), ("no kind", 0, "e", "d", None, [], 0), ("play", 7, "e", "d", None, [], 0),
                    ("play", 0, "e", "d", None, [], "0")],
}


def check_bad_states(name):
    cls = getattr(karvelon, name)
    for state in BAD_STATES[name]:
        empty = cls.__new__(cls)
        try:
            empty.__setstate__(state)
        except (ValueError, TypeError):
            pass
        else:
            raise AssertionError(f"{name} took the state {state!r}")
        # What was refused left nothing half made.
        try:
            repr(empty)
        except TypeError:
            pass
        else:
            raise AssertionError(f"a refused state left a {name} made")


def check_hostile_arguments():
    """Every function of the C++ part and every method of its objects, called with none, one or two of
    these values, returns or raises an exception; none ends the interpreter."""
    values = [None, -1, 0, 3, 54, 2**70, -2**70, "x", b"\xff", 1.5, [], [99], list(range(60)), (1, 2), {},
              object(), True]
    env = karvelon.Env()
    env.reset(seed=1)
    objects = [deals()[2], kit_view(), games()[0], faulty_game().fault, env]
    calls = [getattr(core, name) for name in dir(core)
             if callable(getattr(core, name)) and not name.startswith("__")]
    for target in objects:
        calls += [getattr(target, name) for name in dir(target)
                  if name not in ("__init__", "__new__", "__init_subclass__", "__class__", "__delattr__",
                                  "__setattr__", "reset") and callable(getattr(target, name))]
    for call in calls:
        for count in range(3):
            for arguments in itertools.product(values, repeat=count):
                try:
                    call(*arguments)
                except Exception:
                    pass


if __name__ == "__main__":
    check, name, *rest = sys.argv[1:] + [""]
    if check == "pickle":
        check_pickle(name, int(rest[0]))
    elif check == "uninitialised":
        check_uninitialised(name)
    elif check == "hostile-arguments":
        check_hostile_arguments()
    else:
        check_bad_states(name)
