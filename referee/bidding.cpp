// The auction: remote bids from the bid buttons, the engine's bids, and the hand-over of the leftover
// cards to the declarer.
#include "deals/dealset.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"

namespace {

constexpr int kBidButtons = 12;
constexpr int kBidsPerAuction = 3;
constexpr int kTopBid = 3;

} // namespace

void CKarvelonDlg::OnBidButton(int id) {
    if (m_pEngine == nullptr)
        return;
    for (int i = 0; i < kBidButtons; ++i)
        ShowControl(IDC_BID_FIRST + i, false);
    // The seat is the button's, whoever's turn it is; the buttons shown are the bidder's only.
    const int seat = (id - IDC_BID_FIRST) / 4;
    const int bid = (id - IDC_BID_FIRST) % 4;
    FormatBidLine(seat, bid);
    TellEngine(m_szBid);
    ++m_nBids;

    if (bid == kTopBid) {
        RecordBid(kTopBid, seat);
        HandOver(true);
        DrawTable();
        return;
    }
    if (bid == 0 && ++m_nZeroBids == kBidsPerAuction) {
        ShowMessage(kTextAllBidZero);
        OnNextDeal();
        return;
    }
    RecordBid(bid, seat);
    if (m_nBids >= kBidsPerAuction) {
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

// Only a strictly higher bid takes the lead: on equal bids the earlier bidder keeps it.
void CKarvelonDlg::RecordBid(int bid, int seat) {
    if (bid > m_nHighBid) {
        m_nHighBid = bid;
        m_nDeclarer = seat;
    }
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
    if (bid < 0 || bid > kTopBid) {
        ShowMessage(kTextBadEngineBid);
    } else if (bid == kTopBid) {
        RecordBid(kTopBid, m_nEngineSeat);
        HandOver(true);
        EngineOpeningLead(kLeadAfterOwnThreeAtStart);
        return;
    } else {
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
    ++m_nBids;
    if (bid < 0 || bid > kTopBid) {
        ShowMessage(kTextBadEngineBid);
        return;
    }
    if (bid == kTopBid) {
        RecordBid(kTopBid, m_nEngineSeat);
        HandOver(false);
        EngineOpeningLead(kLeadAfterOwnThree);
        return;
    }
    if (bid == 0 && ++m_nZeroBids == kBidsPerAuction) {
        ShowMessage(kTextAllBidZero);
        OnNextDeal();
        return;
    }
    RecordBid(bid, m_nEngineSeat);
    if (m_nBids >= kBidsPerAuction) {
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
