// Construction of the match state, and the release of the engine link.
#include "referee/karvelondlg.h"

CKarvelonDlg::CKarvelonDlg(QWidget* parent) : QDialog(parent) {
    for (auto& deal : m_aDeals)
        for (int& code : deal)
            code = kEmpty;
    for (int s = 0; s < kSeats; ++s)
        for (int i = 0; i < kRowSlots; ++i)
            m_aHand[s][i] = m_aPlay[s][i] = kEmpty;
    CreateControls();
}

// Closing the window ends a running engine first, then releases the link, whose "Exit\n" is still the
// last line of the log.
CKarvelonDlg::~CKarvelonDlg() {
    if (m_pEngine != nullptr)
        m_pEngine->Terminate();
    ReleaseEngine();
}

void CKarvelonDlg::ReleaseEngine() {
    delete m_pEngine;
    m_pEngine = nullptr;
}
