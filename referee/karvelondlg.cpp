// Construction of the match state and the default forms of the seams.
#include "referee/karvelondlg.h"

#include <QCoreApplication>
#include <QMessageBox>

CKarvelonDlg::CKarvelonDlg(QWidget* parent) : QDialog(parent) {
    for (auto& deal : m_aDeals)
        for (int& code : deal)
            code = kEmpty;
    for (int s = 0; s < kSeats; ++s)
        for (int i = 0; i < kRowSlots; ++i)
            m_aHand[s][i] = m_aPlay[s][i] = kEmpty;
    CreateControls();
}

CKarvelonDlg::~CKarvelonDlg() = default;

void CKarvelonDlg::ShowMessage(const char* text) {
    QMessageBox::warning(this, QCoreApplication::applicationName(), QString::fromUtf8(text), QMessageBox::Ok);
}
