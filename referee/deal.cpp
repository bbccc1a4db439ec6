// Deal start and next deal: dealing, telling the engine what is played, the first bid, and moving from
// deal to deal until the match is over.
#include "deals/dealset.h"
#include "protocol/lines.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"

#include <cstdio>

namespace {

constexpr int kFirstDrawPauseMs = 10;

} // namespace

void CKarvelonDlg::OnStartDeal() {
    m_nScore = 0;
    StartDeal();
}

void CKarvelonDlg::StartDeal() {
    // Nothing of the deal left behind acts any more, whatever becomes of this one.
    EndDeal();
    m_deal.ResetCounters();
    m_nEngineError = 0;
    m_bOpeningDone = 0;
    ClearPicks();
    // A remote seat's pass belongs to its deal; the engine's stands until a remote seat acts.
    for (int s = 0; s < kSeats; ++s)
        ShowControl(IDC_REMOTEPASS_FIRST + s, false);
    if (m_pEngine == nullptr)
        return;

    // A deal that is not one whole pack never reaches the rules: nothing is dealt or sent, and no seat
    // is offered a button.
    if (!IsDealValid(m_aDeals[m_nGame - 1])) {
        ShowMessage(kTextBadDeal);
        m_deal = CDeal();
        m_deal.GiveTurn(m_nEngineSeat);
        DrawTable();
        return;
    }
    DealHands();
    // Every engine hears the version line before anything else.
    if (m_bHandshakePending) {
        TellEngine(kLineHandshake);
        m_bHandshakePending = 0;
    }
    if (m_bFirstDealPending) {
        m_bFirstDealPending = 0;
        m_nRound = 1;
    }
    FormatInfoLine();
    TellEngine(m_szInfo);
    FormatDealLine(m_aHand[m_nEngineSeat], m_nEngineSeat);
    TellEngine(m_szDeal);
    DrawTable();
    Pause(kFirstDrawPauseMs);

    // The deal gave the first bid to its first bidder.
    m_bDealRunning = 1;
    // Drawn again with the bidder marked, the bidder's buttons on show.
    if (m_nBidder != m_nEngineSeat) {
        DrawTable();
        return;
    }
    EngineBidTurnAtDealStart();
}

// Each seat its 17 cards in hand order, nothing played; the leftover cards wait for the declarer.
void CKarvelonDlg::DealHands() { m_deal.Deal(m_aDeals[m_nGame - 1], FirstBidder(m_nGame)); }

void CKarvelonDlg::OnNextDeal() {
    // The deal just finished or abandoned: its controls act no more while its box is open.
    EndDeal();
    char text[64];
    std::snprintf(text, sizeof text, kTextDealScore, m_nGame, m_nScore);
    ShowMessage(text);

    m_deal.ClearAfterDeal();
    m_nEngineError = 0;
    m_bOpeningDone = 0;
    if (m_pEngine == nullptr)
        return;

    ++m_nGame;
    m_deal.ClearBidCounts();
    // After the last deal the engine is told "Exit\n" and released: the match is over.
    if (m_nGame > m_nTotalGames) {
        EndMatch();
        return;
    }
    m_deal.ClearHighBid();
    ClearPicks();
    InvalidateTable();
    StartDeal();
}

void CKarvelonDlg::EndDeal() {
    m_bDealRunning = 0;
    HideSeatButtons();
}

void CKarvelonDlg::EndMatch() {
    EndDeal();
    m_deal.Abandon();
    ClearPicks();
    HidePassMarks();
    ReleaseEngine();
    DrawTable();
}

void CKarvelonDlg::ClearPicks() {
    for (auto& picks : m_aPicked)
        for (int& pick : picks)
            pick = 0;
}

// The table shows how the deal ended, its last play and no seat button, before its box comes.
void CKarvelonDlg::FinishDeal() {
    if (m_pEngine == nullptr)
        return;
    EndDeal();
    ClearPicks();
    DrawTable();
    TellEngine(kLineGameOver);
    OnNextDeal();
}
