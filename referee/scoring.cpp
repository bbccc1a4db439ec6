// Scoring: the deal-end check that books a played-out deal, and the operator's timeout penalties.
#include "referee/karvelondlg.h"
#include "referee/texts.h"

namespace {

constexpr int kDeclarerWinFactor = 200;  // units the engine gains or loses as declarer
constexpr int kDefenderWinFactor = 100;  // units the engine gains or loses as defender
constexpr int kOwnTimeoutPenalty = -700; // the engine's own seat timed out
constexpr int kOtherTimeoutBonus = 350;  // another seat timed out
constexpr int kWestPlayTimeoutNotDeclarer = 300;

bool HandIsEmpty(const int* hand) { return CountCards(hand) == 0; }

} // namespace

int CKarvelonDlg::CheckGameOver() {
    if (m_bPlayPhase != 1)
        return -1;
    int seat = 0;
    while (seat < kSeats && !HandIsEmpty(m_aHand[seat]))
        ++seat;
    if (seat == kSeats)
        return -1;

    const int unit =
        m_nHighBid * (m_nBombs + 1) * (m_nRockets + 1) * (m_nDefenderSpring + m_nDeclarerSpring + 1);
    const bool engineDeclares = m_nEngineSeat == m_nDeclarer;
    if (seat == m_nDeclarer)
        m_nScore += (engineDeclares ? kDeclarerWinFactor : -kDefenderWinFactor) * unit;
    else
        m_nScore += (engineDeclares ? -kDeclarerWinFactor : kDefenderWinFactor) * unit;
    return seat;
}

// A bid timeout of any seat, and a play timeout of South or East, do not depend on the deal.
static int SeatTimeoutPenalty(int engineSeat, int timedOutSeat) {
    return engineSeat == timedOutSeat ? kOwnTimeoutPenalty : kOtherTimeoutBonus;
}

void CKarvelonDlg::OnWestBidTimeout() { m_nScore += SeatTimeoutPenalty(m_nEngineSeat, 0); }

void CKarvelonDlg::OnSouthTimeout() { m_nScore += SeatTimeoutPenalty(m_nEngineSeat, 1); }

void CKarvelonDlg::OnEastTimeout() { m_nScore += SeatTimeoutPenalty(m_nEngineSeat, 2); }

// West's play timeout is weighed by the deal, without the spring term.
void CKarvelonDlg::OnWestPlayTimeout() {
    const int m = (m_nRockets + 1) * (m_nBombs + 1) * m_nHighBid;
    if (m_nEngineSeat == 0)
        m_nScore += (m_nDeclarer == 0 ? -kDeclarerWinFactor : -kWestPlayTimeoutNotDeclarer) * m;
    else
        m_nScore += (m_nEngineSeat == m_nDeclarer ? kDeclarerWinFactor : kDefenderWinFactor) * m;
    ShowMessage(kTextWestPlayTimeout);
}
