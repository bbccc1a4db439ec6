// The table view: the whole table composed in a back buffer and shown in one copy.
#include "ui/tableview.h"
#include "deals/dealset.h"
#include "referee/karvelondlg.h"
#include "ui/cardfaces.h"
#include "ui/loglist.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

CTableView::CTableView(CKarvelonDlg* dlg, QWidget* parent) : QWidget(parent), m_pDlg(dlg) {
    setFixedSize(kWidth, kHeight);
    // The picture covers the whole area, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTableView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), m_pDlg->m_imgTable, event->rect());
}

void CTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_pDlg->OnLButtonUp(at.x(), at.y());
    else if (event->button() == Qt::RightButton)
        m_pDlg->OnRButtonUp(at.x(), at.y());
    else
        QWidget::mouseReleaseEvent(event);
}

void CKarvelonDlg::DrawTable() {
    for (auto& hand : m_aHand)
        SortHandOrder(hand);
    UpdateButtons();
    // The newest log line is selected and in view, also when the operator has looked at another.
    m_listLog->ShowNewest();

    CTablePicture picture;
    std::memcpy(picture.aHand, m_aHand, sizeof picture.aHand);
    std::memcpy(picture.aPlay, m_aPlay, sizeof picture.aPlay);
    std::memcpy(picture.aPicked, m_aPicked, sizeof picture.aPicked);
    // In the play phase the leftover cards stay on show as dealt, even after they are played.
    picture.bLeftover = m_bPlayPhase == 1 && m_nGame >= 1 && m_nGame <= kDealsPerSet;
    if (picture.bLeftover)
        std::memcpy(picture.aLeftover, &m_aDeals[m_nGame - 1][kLeftoverFirst], sizeof picture.aLeftover);
    const int counters[] = {m_nHighBid, m_nScore, m_nBombs, m_nRockets, m_nDeclarerSpring, m_nDefenderSpring};
    std::memcpy(picture.aCounters, counters, sizeof picture.aCounters);
    PaintTable(m_imgTable, picture, font());
    InvalidateTable();
}

void CKarvelonDlg::InvalidateTable() {
    if (m_pTable != nullptr)
        m_pTable->update();
}
