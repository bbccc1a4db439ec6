// Scoring: the deal-end check that books a played-out deal, and the operator's timeout penalties.
#include "referee/karvelondlg.h"
#include "referee/texts.h"

#include <cstdio>

int CKarvelonDlg::CheckGameOver() {
    if (m_bPlayPhase != 1)
        return -1;
    const int seat = m_deal.EmptyHandSeat();
    if (seat == -1)
        return -1;
    m_nScore += DealScore(m_nEngineSeat, seat, m_nDeclarer, m_deal.Unit());
    return seat;
}

// A bid timeout of any seat, and a play timeout of South or East, do not depend on the deal. Every
// penalty shows in 选手分数 at once.
void CKarvelonDlg::OnWestBidTimeout() {
    m_nScore += TimeoutScore(m_nEngineSeat, 0);
    DrawTable();
}

void CKarvelonDlg::OnSouthTimeout() {
    m_nScore += TimeoutScore(m_nEngineSeat, 1);
    DrawTable();
}

void CKarvelonDlg::OnEastTimeout() {
    m_nScore += TimeoutScore(m_nEngineSeat, 2);
    DrawTable();
}

void CKarvelonDlg::OnWestPlayTimeout() {
    m_nScore += WestPlayTimeoutScore(m_nEngineSeat, m_nDeclarer, m_nHighBid, m_nBombs, m_nRockets);
    DrawTable();
    ShowMessage(kTextWestPlayTimeout);
}

// A penalty is booked at once and nothing takes it back, so a slip of the mouse must not book one: the
// operator confirms the command first. South's and East's bid and play timeouts book alike.
void CKarvelonDlg::OnTimeoutCommand(int seat, bool play) {
    char question[64];
    std::snprintf(question, sizeof question, kTextAskTimeout, kTextSeatNames[seat],
                  play ? kTextPlayTimeout : kTextBidTimeout);
    if (AskQuestion(question) != IDOK)
        return;
    if (seat == 0 && play)
        OnWestPlayTimeout();
    else if (seat == 0)
        OnWestBidTimeout();
    else if (seat == 1)
        OnSouthTimeout();
    else
        OnEastTimeout();
}
