// The table view: the whole table composed in a back buffer and shown in one copy.
#include "ui/tableview.h"
#include "deals/dealset.h"
#include "referee/karvelondlg.h"
#include "ui/cardfaces.h"
#include "ui/loglist.h"

#include "referee/texts.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

CTableView::CTableView(CKarvelonDlg* dlg, QWidget* parent) : QWidget(parent), m_pDlg(dlg) {
    setMinimumSize(kWidth, kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The picture and the margins around it cover the whole area, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTableView::PlaceControl(QWidget* control, const QRect& place, bool fixedFont) {
    m_aControls.push_back({control, place, control->font(), fixedFont});
    control->setGeometry(ToArea(place));
}

QPoint CTableView::ToTable(QPointF at) const {
    return QPoint(static_cast<int>(std::floor((at.x() - m_ptOrigin.x()) / m_dScale)),
                  static_cast<int>(std::floor((at.y() - m_ptOrigin.y()) / m_dScale)));
}

QRect CTableView::ToArea(const QRect& place) const {
    const int left = m_ptOrigin.x() + qRound(place.left() * m_dScale);
    const int top = m_ptOrigin.y() + qRound(place.top() * m_dScale);
    const int right = m_ptOrigin.x() + qRound((place.right() + 1) * m_dScale);
    const int bottom = m_ptOrigin.y() + qRound((place.bottom() + 1) * m_dScale);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The table is as large as the area allows in its own proportions, in the middle of the area.
void CTableView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dScale = std::max(
        1.0, std::min(static_cast<double>(width()) / kWidth, static_cast<double>(height()) / kHeight));
    m_ptOrigin =
        QPoint((width() - qRound(kWidth * m_dScale)) / 2, (height() - qRound(kHeight * m_dScale)) / 2);
    PlaceAll();
}

void CTableView::PlaceAll() {
    for (const CPlacedControl& placed : m_aControls) {
        if (placed.pControl == nullptr)
            continue;
        placed.pControl->setGeometry(ToArea(placed.rectPlace));
        if (placed.bFixedFont)
            continue;
        QFont font = placed.font;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * m_dScale);
        else
            font.setPixelSize(qRound(font.pixelSize() * m_dScale));
        placed.pControl->setFont(font);
    }
}

void CTableView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect table = ToArea(QRect(0, 0, kWidth, kHeight));
    if (m_dScale == 1.0 && table == rect()) {
        painter.drawImage(event->rect(), m_pDlg->m_imgTable, event->rect());
        return;
    }
    // Around the table the cloth goes on, without cards.
    painter.fillRect(rect(), Faces().Background().pixelColor(0, 0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(table, m_pDlg->m_imgTable);
}

void CTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = ToTable(event->position());
    if (event->button() == Qt::LeftButton)
        m_pDlg->OnLButtonUp(at.x(), at.y());
    else if (event->button() == Qt::RightButton)
        m_pDlg->OnRButtonUp(at.x(), at.y());
    else
        QWidget::mouseReleaseEvent(event);
}

void CKarvelonDlg::DrawTable() {
    UpdateButtons();
    // The newest log line is selected and in view, also when the operator has looked at another.
    m_listLog->ShowNewest();
    PaintTable(m_imgTable, TablePicture(), font());
    InvalidateTable();
}

CTablePicture CKarvelonDlg::TablePicture() const {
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

    // Who is who: the running engine's seat by its program's name, the seat to act while a deal runs, and
    // the declarer once the auction has one.
    for (int s = 0; s < kSeats; ++s) {
        CSeatPlate& plate = picture.aPlates[s];
        plate.strName = QString::fromUtf8(kTextSeatNames[s]);
        if (m_pEngine != nullptr && s == m_nEngineSeat)
            plate.strNote = QString::fromUtf8(kTextEngineMark) + QFileInfo(m_strEnginePath).fileName();
        plate.bLit = m_bDealRunning == 1 && s == m_nTurn;
        if (m_deal.IsHandedOver() && s == m_nDeclarer)
            plate.strTag = QString::fromUtf8(kTextDeclarerMark);
    }
    return picture;
}

void CKarvelonDlg::InvalidateTable() {
    if (m_pTable != nullptr)
        m_pTable->update();
}
