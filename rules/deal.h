// The deal model: one deal in progress, from the dealing of the hands to its score. It holds the hands, the
// leftover cards, the auction, whose turn it is, the play to beat with the passes, bombs and rocket, and
// the springs, and it is stepped by every front end: the console, the unattended table, the viewer's
// replay, the engines. Its steps are the unattended referee's rules, where every bid and play is checked
// and every play that is not a pass becomes the play to beat. The console referees one engine and relays
// the other seats unchecked; what it does differently has steps of its own below, each named for what it
// does. Standard library only, fixed-size rows, no heap.
#pragma once

#include "rules/dealrules.h"

// Where a deal stands.
enum DealPhase : int {
    kPhaseAuction, // the seats bid in turn
    kPhasePlay,    // from the hand-over of the leftover cards until a hand runs out
    kPhaseOver,    // a hand ran out: the deal is scored
    kPhaseVoid,    // three zero bids: no play and no score
    // The console's own two: its engine bid 3 right after a remote bid, has taken the leftover cards and
    // leads before the play begins (LeadAnyway begins it); and a deal in play dropped with its match.
    // No other front end reaches them.
    kPhaseOpeningLead,
    kPhaseAbandoned,
};

// A step that is not the seat's to make: a bid outside the auction or outside 0..3, a play outside the
// play phase. Nothing changes.
inline constexpr int kStepRefused = -1;

// The legal plays of a seat, each play a set of cards: the pass where one is allowed, then every other
// legal play. Suits never decide a play, so each play is listed once by its ranks, made of the hand's
// lowest codes of each rank. Kept by the caller and filled again for every question, so listing
// allocates nothing.
class CPlayList {
public:
    // Far more than any hand makes: the most found is 187 over random deals, and 519 by a search over
    // hands (four triples in a run with single cards, leading).
    static constexpr int kMaxPlays = 2048;
    static constexpr int kMaxListedCards = 16 * kMaxPlays;

    int Count() const { return m_nCount; }
    // The cards of play i, highest code first; none for the pass.
    const int* Cards(int i) const { return m_aCards + m_aStart[i]; }
    int Size(int i) const { return m_aStart[i + 1] - m_aStart[i]; }
    // The hand type of play i (kPass for the pass), as the classifier names it.
    int Type(int i) const { return m_aType[i]; }
    // Play i as a card row: its cards highest code first, -1 after them; the pass is all -1.
    void Row(int i, int* row) const;

    void Clear() {
        m_nCount = 0;
        m_aStart[0] = 0;
    }
    // Appends a play of `size` cards and hand type `type`; false when the list is full.
    bool Add(const int* cards, int size, int type);

private:
    int m_nCount = 0;
    int m_aStart[kMaxPlays + 1] = {};
    int m_aType[kMaxPlays];
    int m_aCards[kMaxListedCards];
};

// Lists into `out` every play `hand` may make against `toBeat` as ValidatePlay accepts it, `openingFlag`
// being 0 for the declarer's opening lead. In a fixed order: the pass, then by hand type (rocket, bomb,
// single, pair, ... four with two pairs), within a type by the length of its main part, then its key
// rank, then its wings. Returns the count.
int ListLegalPlays(const int* hand, const CPlayToBeat& toBeat, int openingFlag, CPlayList& out);

class CDeal {
public:
    CDeal();

    // ---- Steps of the unattended referee ---------------------------------------------------------
    // Deals `cards` (West's 17, South's 17, East's 17, the 3 leftover) afresh; `firstBidder` bids first.
    void Deal(const int* cards, int firstBidder);
    // The seat to act bids 0..3: the auction's outcome (BidOutcome), or kStepRefused with nothing
    // changed. A bid of 3 or the third bid hands the leftover cards to the declarer, who then leads.
    int Bid(int bid);
    // The seat to act plays `cards` (the slots before the first negative one; none is a pass): 0 when
    // the play is accepted and made, else its validation code, or kStepRefused outside the play phase,
    // with nothing changed. When the seat's hand runs out the deal is over and the turn stays with it.
    int Play(const int* cards);
    int Pass();

    // ---- The deal as it stands -------------------------------------------------------------------
    // Each seat's cards, in hand order after every step; slot 20 always empty.
    const int (&Hands() const)[kSeats][kRowSlots] { return m_aHand; }
    const int* Hand(int seat) const { return m_aHand[seat]; }
    // Each seat's latest action in the play; all -1 for a pass or none.
    const int (&Plays() const)[kSeats][kRowSlots] { return m_aPlay; }
    const int* PlayOf(int seat) const { return m_aPlay[seat]; }
    // Each seat's latest bid; -1 while it has not bid.
    int BidOf(int seat) const { return m_aBid[seat]; }
    // The highest bid made so far, a 0 counted too; -1 before any.
    int HighestBidMade() const;
    // The 3 leftover cards as dealt; the declarer takes them at the hand-over.
    const int* Leftover() const { return m_aLeftover; }
    // Bids, zero bids, the highest bid and its seat (the declarer).
    const CAuction& Auction() const { return m_auction; }
    int Declarer() const { return m_auction.m_nDeclarer; }
    int HighBid() const { return m_auction.m_nHighBid; }
    // The play to beat, the passes since, bombs and rocket.
    const CPlayToBeat& ToBeat() const { return m_toBeat; }
    // The cards of the play to beat (all -1 when there is none) and whose they are (-1: nobody's).
    const int* ToBeatCards() const { return m_aToBeat; }
    int ToBeatSeat() const { return m_nToBeatSeat; }
    // The spring counters: 2 and 1 at the deal start, each lowered by its side's plays.
    const int& DeclarerSpring() const { return m_nDeclarerSpring; }
    const int& DefenderSpring() const { return m_nDefenderSpring; }
    // The seat to act.
    const int& Turn() const { return m_nTurn; }
    int Phase() const { return m_nPhase; }
    // From the hand-over until the deal is left: the play phase, also once a hand has run out.
    bool InPlayPhase() const { return m_nPhase == kPhasePlay || m_nPhase == kPhaseOver; }
    // The declarer has taken the leftover cards: from the hand-over on, also once the deal was dropped.
    bool IsHandedOver() const { return m_nPhase != kPhaseAuction && m_nPhase != kPhaseVoid; }
    bool IsOver() const { return m_nPhase == kPhaseOver || m_nPhase == kPhaseVoid; }
    // Plays and passes made in the play phase; the first is the opening lead.
    int PlaysMade() const { return m_nPlays; }
    // The seat whose hand ran out; -1 before.
    int OutSeat() const { return m_nOutSeat; }

    // ---- Questions -------------------------------------------------------------------------------
    // 0 for the declarer's opening lead, 1 for every later play: the validation's flag.
    int OpeningFlag() const { return m_nPlays == 0 ? 0 : 1; }
    // The seat to act leads freely: its play is compared with nothing (but it may not pass).
    bool IsFreeLead() const { return OpeningFlag() == 0 || m_toBeat.m_nPassCount == 2; }
    // The validation code `cards` would get from the seat to act now; nothing changes.
    int CheckPlay(const int* cards) const;
    // The bids worth making into `bids` (4 slots), 0 first, then each bid above the highest; none outside
    // the auction. A bid of 1 or 2 that does not top the highest is accepted too and counts, but it
    // changes nothing a 0 would not. Returns the count.
    int LegalBids(int* bids) const;
    // Every legal play of the seat to act (see ListLegalPlays); none outside the play phase.
    int LegalPlays(CPlayList& out) const;
    // The deal unit: bid x (bombs + 1) x (rocket + 1) x (both spring counters + 1).
    int Unit() const;
    // What the deal brings `seat` once a hand has run out; 0 before, and for a void deal.
    int Score(int seat) const;
    // The first seat, in seat order, whose hand is empty; -1 when none is.
    int EmptyHandSeat() const;

    // ---- The console's own steps -----------------------------------------------------------------
    // The console referees one engine: an operator enters the other seats' bids and plays, which it
    // relays unchecked, and a refused engine play is applied all the same. These steps check nothing;
    // the console decides when each is due, and moves the turn on itself after a play or a pass.

    // Starts the deal's counters afresh without dealing: the console clears them at every deal start,
    // also when it has no engine to deal for.
    void ResetCounters();
    // After a deal, before the console knows whether the match goes on: the play to beat, the passes,
    // bombs and rocket cleared, and the spring counters as the console leaves them between deals (the
    // declarer's at 0, the defenders' at 1).
    void ClearAfterDeal();
    // The auction's counts of bids and of zero bids start afresh.
    void ClearBidCounts();
    // No declarer and no highest bid.
    void ClearHighBid();
    // The match the deal belongs to is over or dropped: a deal in play is played no further
    // (kPhaseAbandoned); a deal still in its auction stays as it is.
    void Abandon();
    // `seat` is to act: the console names the seat after a deal it cannot deal.
    void GiveTurn(int seat) { m_nTurn = seat; }
    // A bid taken from a seat's bid button, which need not be the seat to act; the turn moves on from the
    // seat to act. A bid of 3 or the third bid hands the leftover cards over (BidOutcome).
    int BidAs(int seat, int bid);
    // The engine bids first in the deal: a 0 is counted but does not become the highest bid, and a 3 wins
    // the auction without being counted.
    int BidFirstUnrecorded(int bid);
    // The engine's reply to the first bid request was no bid: nothing is counted and the next seat bids.
    void SkipBid() { MoveTurnOn(); }
    // The engine's reply to a later bid request was no bid: it is counted, and the auction waits on the
    // engine's seat.
    void CountUnusableBid() { ++m_auction.m_nBids; }
    // The engine that bid 3 right after a remote bid leads before the play begins (kPhaseOpeningLead).
    void HoldPlayForLead();
    // `seat`'s hand gets the leftover cards in slots 17, 18 and 19; any other value does nothing.
    void GiveLeftover(int seat);
    // `seat`'s latest play row shows `cards`: the console clears the engine's row while it thinks and
    // shows its answer there before judging it, also an answer that is no play at all.
    void ShowAnswer(int seat, const int* cards);
    // The validation code a relayed play of `seat` would get, asked on copies. Right after the opening
    // lead of `leadSeat` (the console's engine, whose lead LeadAnyway never records), the seats after it
    // must beat that lead until a play or two passes follow; with nothing to beat the seat leads freely.
    int CheckRelayedPlay(int seat, const int* cards, int leadSeat) const;
    // A play relayed unchecked: `cards` may hold holes, or cards that form no hand type or beat nothing.
    // Rocket and bomb are counted by type, the seat's spring falls, the cards become the play to beat
    // (hand type 0 for no cards at all) and each leaves the seat's hand.
    void RelayPlay(int seat, const int* cards);
    // A pass relayed unchecked; the new pass count, 3 when the seat that leads passed.
    int RelayPass(int seat);
    // `seat`'s `cards` validated with the validation's counting: a rocket, an accepted bomb and a pass
    // are counted, and the second pass in a row resets the play to beat, whatever the code.
    int ValidateCounting(int seat, const int* cards, int openingFlag);
    // `seat`'s play, not a pass, applied after ValidateCounting whatever its code: the spring falls, the
    // cards become the play to beat and leave the hand as far as they are found there.
    void PlayAnyway(int seat, const int* cards);
    // The engine's opening lead applied whatever it was: the declarer's spring falls (a pass included)
    // and the cards leave the hand as far as they are found there, but the lead never becomes the play
    // to beat. A lead held before the play (kPhaseOpeningLead) begins the play.
    void LeadAnyway(int seat, const int* cards);
    void MoveTurnOn() { m_nTurn = NextSeat(m_nTurn); }

    // ---- Taking a deal up where one seat sees it -------------------------------------------------
    // A seat keeps the deal from the lines it hears, with the other seats' cards as far as it knows
    // them (the seat view); a search fills in the hidden cards and steps the deal on from there.

    // The auction as it ended at the table: `declarer` won it with `highBid` and takes the 3 `leftover`
    // codes into its hand (which holds at most its 17 dealt cards); the play's counters start afresh and
    // the declarer leads. The other hands stay as they are.
    void StartPlay(int declarer, int highBid, const int* leftover);
    // The table says the auction is over: `declarer` takes the 3 `leftover` codes (-1 for a card its
    // hand is not to get) and leads. The bids heard stay; should they have counted another declarer, or
    // none, the table's word stands, with a bid of at least 1.
    void HearHandOver(int declarer, const int* leftover);
    // The table says `seat` has played its last card: the deal is over, and the turn stays with it.
    void HearOut(int seat);
    // The seats hold `hands` (rows, their cards in any slots) and `turn` acts next; the auction, the play
    // to beat and the counters stay as they are.
    void SetPosition(const int (*hands)[kRowSlots], int turn);

private:
    // The auction after a bid of `seat` counted with this outcome.
    int AfterBid(int outcome);
    void HandOver();
    // The play to beat is now `row`, played by `seat`.
    void TakeToBeat(int seat, const int* row);
    // The cards of the play to beat follow the play to beat, which the second pass in a row resets.
    void FollowPasses();
    // The cards of `row` leave `seat`'s hand as far as they are found there, and the hand is put in order.
    void TakeFromHand(int seat, const int* row);
    // In debug builds: no card code twice across the hands, at most 20 cards a hand, slot 20 empty.
    void CheckHands() const;

    int m_aHand[kSeats][kRowSlots];
    int m_aPlay[kSeats][kRowSlots];
    int m_aBid[kSeats];
    int m_aLeftover[kLeftoverCards];
    CAuction m_auction;
    CPlayToBeat m_toBeat;
    int m_aToBeat[kRowSlots];
    int m_nToBeatSeat = -1;
    int m_nDeclarerSpring = kDeclarerSpringStart;
    int m_nDefenderSpring = kDefenderSpringStart;
    int m_nTurn = 0;
    int m_nPhase = kPhaseAuction;
    int m_nPlays = 0;
    int m_nOutSeat = -1;
};
