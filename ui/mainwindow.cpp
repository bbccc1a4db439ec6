// The main window's controls.
#include "referee/karvelondlg.h"

#include <QListWidget>

void CKarvelonDlg::CreateControls() {
    setWindowTitle(QStringLiteral("Karvelon 2015-04-06A版"));
    m_listLog = new QListWidget(this);
    m_listLog->setObjectName(QString::number(IDC_LOG));
}
