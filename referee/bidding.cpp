// The auction: remote bids from the bid buttons, the engine's bids, and the hand-over of the leftover
// cards to the declarer.
#include "deals/dealset.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"

namespace {

constexpr int kBidButtons = 12;

} // namespace

CAuction CKarvelonDlg::AuctionState() const {
    CAuction auction;
    auction.m_nBids = m_nBids;
    auction.m_nZeroBids = m_nZeroBids;
    auction.m_nHighBid = m_nHighBid;
    auction.m_nDeclarer = m_nDeclarer;
    return auction;
}

void CKarvelonDlg::SetAuctionState(const CAuction& auction) {
    m_nBids = auction.m_nBids;
    m_nZeroBids = static_cast<std::uint16_t>(auction.m_nZeroBids);
    m_nHighBid = auction.m_nHighBid;
    m_nDeclarer = auction.m_nDeclarer;
}

BidOutcome CKarvelonDlg::CountAuctionBid(int bid, int seat) {
    CAuction auction = AuctionState();
    const BidOutcome outcome = CountBid(bid, seat, auction);
    SetAuctionState(auction);
    return outcome;
}

void CKarvelonDlg::OnBidButton(int id) {
    if (m_pEngine == nullptr || !m_bDealRunning)
        return;
    for (int i = 0; i < kBidButtons; ++i)
        ShowControl(IDC_BID_FIRST + i, false);
    // The seat is the button's, whoever's turn it is; the buttons shown are the bidder's only.
    const int seat = (id - IDC_BID_FIRST) / 4;
    const int bid = (id - IDC_BID_FIRST) % 4;
    FormatBidLine(seat, bid);
    TellEngine(m_szBid);

    const BidOutcome outcome = CountAuctionBid(bid, seat);
    if (bid == kTopBid) {
        HandOver(true);
        DrawTable();
        return;
    }
    if (outcome == kAuctionVoid) {
        ShowMessage(kTextAllBidZero);
        OnNextDeal();
        return;
    }
    if (outcome == kAuctionWon) {
        HandOver(true);
        if (m_nDeclarer == m_nEngineSeat)
            EngineOpeningLead(kLeadAfterRemoteBid);
        else
            DrawTable();
        return;
    }
    m_nTurn = m_nBidder = NextSeat(m_nBidder);
    if (m_nBidder != m_nEngineSeat)
        DrawTable();
    else
        EngineBidTurnAfterBid();
}

void CKarvelonDlg::RecordBid(int bid, int seat) {
    CAuction auction = AuctionState();
    ::RecordBid(bid, seat, auction);
    SetAuctionState(auction);
}

void CKarvelonDlg::GiveLeftover(int seat) {
    if (seat < 0 || seat >= kSeats)
        return;
    for (int i = 0; i < 3; ++i)
        m_aHand[seat][kHandSize + i] = m_aDeals[m_nGame - 1][kLeftoverFirst + i];
}

// The engine bids first: an unusable answer is not counted and the next seat bids.
void CKarvelonDlg::EngineBidTurnAtDealStart() {
    const int bid = AskEngineBid();
    if (bid == kBidGivenUp)
        return; // the deal was abandoned with its engine
    if (bid < 0 || bid > kTopBid) {
        ShowMessage(kTextBadEngineBid);
    } else if (bid == kTopBid) {
        RecordBid(kTopBid, m_nEngineSeat);
        HandOver(true);
        EngineOpeningLead(kLeadAfterOwnThreeAtStart);
        return;
    } else {
        // A first bid of 0 is counted but not recorded: the highest bid stays none.
        ++m_nBids;
        if (bid == 0)
            ++m_nZeroBids;
        else
            RecordBid(bid, m_nEngineSeat);
    }
    m_nTurn = m_nBidder = NextSeat(m_nBidder);
    DrawTable();
}

// The engine bids after a remote seat: an unusable answer is counted and the auction waits on the
// engine's seat, so no bid button is offered; the operator goes on through the menu.
void CKarvelonDlg::EngineBidTurnAfterBid() {
    const int bid = AskEngineBid();
    if (bid == kBidGivenUp)
        return; // the deal was abandoned with its engine
    if (bid < 0 || bid > kTopBid) {
        ++m_nBids;
        ShowMessage(kTextBadEngineBid);
        return;
    }
    const BidOutcome outcome = CountAuctionBid(bid, m_nEngineSeat);
    if (bid == kTopBid) {
        HandOver(false);
        EngineOpeningLead(kLeadAfterOwnThree);
        return;
    }
    if (outcome == kAuctionVoid) {
        ShowMessage(kTextAllBidZero);
        OnNextDeal();
        return;
    }
    if (outcome == kAuctionWon) {
        HandOver(true);
        if (m_nDeclarer == m_nEngineSeat)
            EngineOpeningLead(kLeadAfterOwnBid);
        else
            DrawTable();
        return;
    }
    m_nTurn = m_nBidder = NextSeat(m_nBidder);
    DrawTable();
}

void CKarvelonDlg::HandOver(bool playPhaseNow) {
    m_nTurn = m_nDeclarer;
    GiveLeftover(m_nDeclarer);
    FormatLeftoverLine(m_nDeclarer, &m_aDeals[m_nGame - 1][kLeftoverFirst]);
    TellEngine(m_szLeftover);
    if (playPhaseNow)
        m_bPlayPhase = 1;
    SortHandOrder(m_aHand[m_nDeclarer]);
}
