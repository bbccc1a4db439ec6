// The card rules bound for Python: classifying cards, checking a play, first bidders, card names, deal sets.
#include "deals/dealset.h"
#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "record/record.h"

#include <climits>
#include <cstdint>
#include <string>

void BindRules(py::module_& m) {
    m.def(
        "_classify",
        [](py::handle cards) {
            // The row has kRowSlots slots, and at most kMaxCards cards are read into it.
            int row[kRowSlots];
            ReadCards(cards, row, kMaxCards, "a play", true);
            // A negative type is no hand, so KeyRank is asked only for types 0 and above, and the
            // rank is None otherwise.
            const int type = ClassifyHand(row);
            return py::make_tuple(type,
                                  type >= 0 ? py::object(py::int_(KeyRank(row))) : py::object(py::none()));
        },
        py::arg("cards"));
    m.def(
        "check_play",
        [](py::handle cards, py::handle hand, py::handle toBeat) {
            // The play, the hand and the play to beat each get their own row.
            int play[kRowSlots], held[kRowSlots], beat[kRowSlots];
            ReadPlay(cards, play);
            ReadCards(hand, held, kMaxCards, "the hand", true);
            // The count of cards to beat decides the case. Zero is a free lead, where the state
            // stays as constructed.
            const int beatCount = ReadCards(toBeat, beat, kMaxCards, "the play to beat", true);
            CPlayToBeat state;
            if (beatCount > 0) {
                // A play to beat must itself be a real hand type. A pass or no type at all is
                // refused before RecordPlayToBeat reads it.
                if (ClassifyHand(beat) <= kPass)
                    throw py::value_error("the play to beat, " + CardsText(beat) + ", is no hand type");
                RecordPlayToBeat(beat, state);
            }
            // The third argument is 1 when there is a play to beat and 0 for a free lead. The code
            // is returned as a plain int.
            return ValidatePlay(play, held, beatCount > 0 ? 1 : 0, state);
        },
        py::arg("cards"), py::arg("hand"), py::arg("to_beat"),
        "The validation code of playing `cards` from `hand` against `to_beat`, the cards of the play to beat "
        "([] for a free lead, where any hand type goes but a pass does not): 0 accepted, 1 the cards form no "
        "hand type, 2 a card is not in the hand (a code given twice needs two cards), 3 not the type of the "
        "play to beat, 4 not its number of cards, 5 too low, 6 a pass where none is allowed.");
    m.def(
        "_first_bidder",
        [](py::handle number) {
            // Any deal number from 1 up is accepted, not only 1..9.
            return FirstBidder(static_cast<int>(ReadWhole(number, "deal_number", 1, INT_MAX)));
        },
        py::arg("deal_number"));
    m.def(
        "card_name",
        [](py::handle code) {
            // Codes outside 0..kPackSize-1 are refused before CardName sees them.
            return CardName(static_cast<int>(ReadWhole(code, "a card code", 0, kPackSize - 1)));
        },
        py::arg("code"),
        "The card's name as records show it: \"3♣\" ... \"2♠\", \"BJ\", \"RJ\". ValueError for a code "
        "outside "
        "0..53.");
    m.def(
        "deal_set",
        [](py::handle seed) {
            int set[kDealsPerSet][kPackSize];
            // The seed is range-checked to 0..UINT32_MAX, so the cast to uint32 cannot wrap it.
            CDealRandom random(static_cast<std::uint32_t>(ReadWhole(seed, "seed", 0, UINT32_MAX)));
            ShuffleDealSet(random, set);
            py::list deals;
            // Each deal becomes a list of 54 codes, kept in the set's order.
            for (const auto& deal : set)
                deals.append(CardList(deal, kPackSize));
            return deals;
        },
        py::arg("seed"),
        "The nine deals of the set seeded `seed`, as karvelon-match --seed generates them: each 54 codes, "
        "West's 17, South's 17, East's 17, the 3 leftover.");
}
