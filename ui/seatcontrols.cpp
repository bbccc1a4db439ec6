// Seat controls: which seat buttons are offered, and picking cards with the mouse.
#include "referee/karvelondlg.h"
#include "ui/tablepicture.h"

void CKarvelonDlg::UpdateButtons() {
    // Before the first deal, between deals and after the match nothing is offered.
    if (!m_bDealRunning) {
        HideSeatButtons();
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

void CKarvelonDlg::HideSeatButtons() {
    for (int id = IDC_BID_FIRST; id < IDC_PASS_FIRST + kSeats; ++id)
        ShowControl(id, false);
}

// A click goes to the card it falls on as the table draws it, picked or not.
int* CKarvelonDlg::PickFlagAt(int x, int y) {
    for (int s = 0; s < kSeats; ++s) {
        const int slot = HandSlotAt(s, m_aHand[s], m_aPicked[s], x, y);
        if (slot >= 0)
            return &m_aPicked[s][slot];
    }
    return nullptr;
}

void CKarvelonDlg::OnLButtonUp(int x, int y) { SetPickFlag(PickFlagAt(x, y), 1); }

void CKarvelonDlg::OnRButtonUp(int x, int y) { SetPickFlag(PickFlagAt(x, y), 0); }

void CKarvelonDlg::SetPickFlag(int* flag, int value) {
    if (flag != nullptr) {
        *flag = value;
        DrawTable();
    }
    InvalidateTable();
}
