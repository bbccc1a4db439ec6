// The main window: its controls, addressed by id, and the modal dialogs and boxes it shows.
#include "engine/messages.h"
#include "referee/karvelondlg.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <climits>

void CKarvelonDlg::CreateControls() {
    setWindowTitle(QStringLiteral("Karvelon 2015-04-06A版"));
    m_listLog = new QListWidget(this);
    m_listLog->setObjectName(QString::number(IDC_LOG));
    auto* countdown = new QLabel(QStringLiteral("15"), this);
    countdown->setObjectName(QString::number(IDC_COUNTDOWN));
    countdown->setAlignment(Qt::AlignCenter);
    countdown->hide();
}

QWidget* CKarvelonDlg::Control(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CKarvelonDlg::ShowControl(int id, bool show) {
    if (QWidget* control = Control(id))
        control->setVisible(show);
}

void CKarvelonDlg::SetControlText(int id, const char* text) {
    if (auto* label = qobject_cast<QLabel*>(Control(id)))
        label->setText(QString::fromUtf8(text));
    else if (auto* button = qobject_cast<QPushButton*>(Control(id)))
        button->setText(QString::fromUtf8(text));
}

void CKarvelonDlg::AddLogEntry(const char* text) { m_listLog->addItem(QString::fromUtf8(text)); }

void CKarvelonDlg::KeepPainting() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void CKarvelonDlg::ShowMessage(const char* text) {
    QMessageBox::warning(this, QCoreApplication::applicationName(), QString::fromUtf8(text), QMessageBox::Ok);
}

int CKarvelonDlg::RunTipDialog() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QString::fromUtf8(kTextEngineTimeout),
                    QMessageBox::NoButton, this);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == ok ? IDOK : IDCANCEL;
}

CMatchOptions CKarvelonDlg::RunOptionsDialog() { return CMatchOptions{}; }

int CKarvelonDlg::RunKeyDialog(int& nKey) {
    bool ok = false;
    const int key = QInputDialog::getInt(this, QStringLiteral("请输入两个密钥"), QStringLiteral("密钥："), nKey,
                                         INT_MIN, INT_MAX, 1, &ok);
    if (ok)
        nKey = key;
    return ok ? IDOK : IDCANCEL;
}
