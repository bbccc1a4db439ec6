// Seat controls: which seat buttons are offered, and picking cards with the mouse.
#include "referee/karvelondlg.h"

void CKarvelonDlg::UpdateButtons() {
    // Before the first deal of the run nothing is offered.
    if (m_bHandshakePending) {
        for (int s = 0; s < kSeats; ++s) {
            ShowControl(IDC_PLAY_FIRST + s, false);
            ShowControl(IDC_PASS_FIRST + s, false);
        }
        return;
    }
    if (m_bPlayPhase == 0) {
        for (int s = 0; s < kSeats; ++s) {
            ShowControl(IDC_PASS_FIRST + s, false);
            ShowControl(IDC_PLAY_FIRST + s, false);
        }
        // The other seats' bid buttons are left alone: the bid handler hides all twelve first.
        for (int s = 0; s < kSeats; ++s)
            if (s == m_nBidder && s != m_nEngineSeat)
                for (int bid = 0; bid < 4; ++bid)
                    ShowControl(IDC_BID_FIRST + 4 * s + bid, true);
        return;
    }
    for (int id = IDC_BID_FIRST; id < IDC_PLAY_FIRST; ++id)
        ShowControl(id, false);
    for (int s = 0; s < kSeats; ++s) {
        const bool offered = s == m_nTurn && s != m_nEngineSeat;
        ShowControl(IDC_PASS_FIRST + s, offered);
        ShowControl(IDC_PLAY_FIRST + s, offered);
    }
}

// The hit test divides with truncation toward zero, as the zones below are drawn for: r is the slot in
// the West and East columns, c the slot in the South row. The right button's zones are larger, so they
// also cover a card that picking has moved toward the middle.
void CKarvelonDlg::OnLButtonUp(int x, int y) {
    const int r = y / 32;
    const int c = (x - 250) / 30;
    int* flag = nullptr;
    if (r >= 0 && r <= 19 && c <= -6)
        flag = &m_aPicked[0][r];
    else if (c >= 0 && c <= 19 && r >= 18)
        flag = &m_aPicked[1][c];
    else if (r >= 0 && r <= 19 && c >= 23)
        flag = &m_aPicked[2][r];
    if (flag != nullptr) {
        *flag = 1;
        DrawTable();
    }
    InvalidateTable();
}

void CKarvelonDlg::OnRButtonUp(int x, int y) {
    const int r = y / 32;
    const int c = (x - 250) / 30;
    int* flag = nullptr;
    if (r >= 0 && r <= 19 && c <= -5)
        flag = &m_aPicked[0][r];
    else if (c >= 0 && c <= 19 && r >= 17)
        flag = &m_aPicked[1][c];
    else if (r >= 0 && r <= 19 && c >= 22)
        flag = &m_aPicked[2][r];
    if (flag != nullptr) {
        *flag = 0;
        DrawTable();
    }
    InvalidateTable();
}
