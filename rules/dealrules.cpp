// The auction, the spring counters and the score of a finished deal.
#include "rules/dealrules.h"

namespace {

constexpr int kDeclarerFactor = 200; // units the declarer wins or loses
constexpr int kDefenderFactor = 100; // units each defender wins or loses

} // namespace

void RecordBid(int bid, int seat, CAuction& auction) {
    if (bid > auction.m_nHighBid) {
        auction.m_nHighBid = bid;
        auction.m_nDeclarer = seat;
    }
}

BidOutcome CountBid(int bid, int seat, CAuction& auction) {
    ++auction.m_nBids;
    // A bid of 3 always becomes the highest: an earlier 3 would already have ended the auction.
    if (bid == kTopBid) {
        RecordBid(bid, seat, auction);
        return kAuctionWon;
    }
    if (bid == 0 && ++auction.m_nZeroBids == kAuctionBids)
        return kAuctionVoid;
    RecordBid(bid, seat, auction);
    return auction.m_nBids >= kAuctionBids ? kAuctionWon : kAuctionGoesOn;
}

void LowerSpring(int seat, int declarer, int& declarerSpring, int& defenderSpring) {
    int& spring = seat == declarer ? declarerSpring : defenderSpring;
    if (spring > 0)
        --spring;
}

int DealUnit(int highBid, int bombs, int rockets, int declarerSpring, int defenderSpring) {
    return highBid * (bombs + 1) * (rockets + 1) * (defenderSpring + declarerSpring + 1);
}

int WestPlayTimeoutScore(int seat, int declarer, int highBid, int bombs, int rockets) {
    // What West's play timeout moves per unit.
    constexpr int kDeclarer = 200;
    constexpr int kDefender = 100;
    constexpr int kWestDefending = 300;
    const int unit = (rockets + 1) * (bombs + 1) * highBid;
    if (seat == 0)
        return (declarer == 0 ? -kDeclarer : -kWestDefending) * unit;
    return (seat == declarer ? kDeclarer : kDefender) * unit;
}

int DealScore(int seat, int outSeat, int declarer, int unit) {
    const int share = seat == declarer ? kDeclarerFactor : -kDefenderFactor;
    return (outSeat == declarer ? share : -share) * unit;
}
