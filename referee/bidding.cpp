// The auction: remote bids from the bid buttons, the engine's bids, and the hand-over of the leftover
// cards to the declarer.
#include "referee/karvelondlg.h"
#include "referee/texts.h"

namespace {

constexpr int kBidButtons = 12;

} // namespace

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

    const int outcome = m_deal.BidAs(seat, bid);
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
    if (m_nBidder != m_nEngineSeat)
        DrawTable();
    else
        EngineBidTurnAfterBid();
}

// The engine bids first: an unusable answer is not counted and the next seat bids.
void CKarvelonDlg::EngineBidTurnAtDealStart() {
    const int bid = AskEngineBid();
    if (bid == kBidGivenUp)
        return; // the deal was abandoned with its engine
    if (bid < 0 || bid > kTopBid) {
        ShowMessage(kTextBadEngineBid);
        m_deal.SkipBid();
    } else if (m_deal.BidFirstUnrecorded(bid) == kAuctionWon) {
        HandOver(true);
        EngineOpeningLead(kLeadAfterOwnThreeAtStart);
        return;
    }
    DrawTable();
}

// The engine bids after a remote seat: an unusable answer is counted and the auction waits on the
// engine's seat, so no bid button is offered; the operator goes on through the menu.
void CKarvelonDlg::EngineBidTurnAfterBid() {
    const int bid = AskEngineBid();
    if (bid == kBidGivenUp)
        return; // the deal was abandoned with its engine
    if (bid < 0 || bid > kTopBid) {
        m_deal.CountUnusableBid();
        ShowMessage(kTextBadEngineBid);
        return;
    }
    const int outcome = m_deal.BidAs(m_nEngineSeat, bid);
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
    DrawTable();
}

// The deal's auction step has handed the leftover cards over, which begins the play phase; an engine that
// bid 3 right after a remote bid leads before it begins.
void CKarvelonDlg::HandOver(bool playPhaseNow) {
    if (!playPhaseNow)
        m_deal.HoldPlayForLead();
    FormatLeftoverLine(m_nDeclarer, m_deal.Leftover());
    TellEngine(m_szLeftover);
}
