// The log list: a list box of engine lines that keeps up with a match of any length.
#include "ui/loglist.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kTextMargin = 3; // room left of a row's text

// Carriage returns and line feeds are removed so that each line fills one row, in painting and in
// measuring.
QString Shown(const QString& line) {
    return QString(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

} // namespace

// The vertical scroll bar counts rows rather than pixels, hence the single step of 1; each row is
// the font height plus 2 px.
CLogList::CLogList(QWidget* parent) : QAbstractScrollArea(parent), m_nRowHeight(fontMetrics().height() + 2) {
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
}

// Each line is kept as given; only a line that could be wider than every earlier line is measured,
// and m_nWidest only grows, so the horizontal range never shrinks.
void CLogList::AddLine(const QString& line) {
    m_lines.append(line);
    // Only a line that could be wider than every line before it is measured.
    const int bound = fontMetrics().maxWidth() * static_cast<int>(line.size());
    // maxWidth times the character count is an upper bound on the line's width, so measuring is
    // skipped when even that cannot pass m_nWidest: with m_nWidest 200 and maxWidth 10, a
    // 15-character line gives 150 + 6 = 156 and is not measured.
    if (bound + 2 * kTextMargin > m_nWidest)
        m_nWidest = std::max(m_nWidest, fontMetrics().horizontalAdvance(Shown(line)) + 2 * kTextMargin);
    ShowNewest();
}

// The range is updated before the bar is moved to its maximum, so the newly added line is selected
// and shown at the bottom.
void CLogList::ShowNewest() {
    m_nCurrent = Count() - 1;
    UpdateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void CLogList::SelectRow(int row) {
    if (Count() == 0)
        return;
    // Scrolls only as far as needed: with the view starting at row 10, 5 rows in view and row 17
    // chosen, the value becomes 13, showing rows 13 to 17.
    m_nCurrent = std::clamp(row, 0, Count() - 1);
    QScrollBar* rows = verticalScrollBar();
    if (m_nCurrent < rows->value())
        rows->setValue(m_nCurrent);
    else if (m_nCurrent >= rows->value() + RowsInView())
        rows->setValue(m_nCurrent - RowsInView() + 1);
    viewport()->update();
}

// At least one row, so a very short viewport still scrolls and pages one row at a time.
int CLogList::RowsInView() const { return std::max(1, viewport()->height() / m_nRowHeight); }

void CLogList::UpdateScrollBars() {
    QScrollBar* rows = verticalScrollBar();
    // With 50 lines and 20 rows in view, the range is 0..30, the value being the first row shown.
    rows->setRange(0, std::max(0, Count() - RowsInView()));
    rows->setPageStep(RowsInView());
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, m_nWidest - viewport()->width()));
    across->setPageStep(viewport()->width());
}

void CLogList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.color(QPalette::Base));
    const int first = verticalScrollBar()->value();
    // One extra row is drawn so that a partly visible row at the bottom is painted too.
    const int last = std::min(Count(), first + RowsInView() + 1);
    const int left = kTextMargin - horizontalScrollBar()->value();
    // Rows are as wide as the widest line, so the highlight reaches the end of text that has been
    // scrolled sideways.
    const int width = std::max(viewport()->width(), m_nWidest);
    for (int row = first; row < last; ++row) {
        const QRect place(0, (row - first) * m_nRowHeight, width, m_nRowHeight);
        const bool selected = row == m_nCurrent;
        if (selected)
            painter.fillRect(place, colours.color(QPalette::Highlight));
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(place.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         Shown(m_lines[row]));
    }
}

void CLogList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Checked before the range changes, so a list that was following the newest line stays at the
    // end after a resize.
    const bool following = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    UpdateScrollBars();
    if (following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CLogList::mousePressEvent(QMouseEvent* event) {
    // Clicks below the last line select nothing.
    const int row = verticalScrollBar()->value() + static_cast<int>(event->position().y()) / m_nRowHeight;
    if (row < Count())
        SelectRow(row);
}

// The arrow keys, the page keys, Home and End move the selection; every other key, Enter and Esc among
// them, goes on to the window.
void CLogList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        SelectRow(m_nCurrent - 1);
        break;
    case Qt::Key_Down:
        SelectRow(m_nCurrent + 1);
        break;
    case Qt::Key_PageUp:
        SelectRow(m_nCurrent - RowsInView());
        break;
    case Qt::Key_PageDown:
        SelectRow(m_nCurrent + RowsInView());
        break;
    case Qt::Key_Home:
        SelectRow(0);
        break;
    case Qt::Key_End:
        SelectRow(Count() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}
