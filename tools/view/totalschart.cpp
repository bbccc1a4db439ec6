// The running totals chart, drawn with a painter.
#include "tools/view/totalschart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QColor kLineColors[] = {QColor(220, 50, 47),   QColor(38, 139, 210), QColor(133, 153, 0),
                              QColor(211, 54, 130),  QColor(181, 137, 0),  QColor(42, 161, 152),
                              QColor(108, 113, 196), QColor(203, 75, 22)};
constexpr int kColors = sizeof kLineColors / sizeof kLineColors[0];

// A step between grid lines of 1, 2 or 5 times a power of ten that gives about `lines` lines over `span`.
int GridStep(int span, int lines) {
    const double raw = std::max(1.0, static_cast<double>(span) / lines);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw)
            return static_cast<int>(factor * power);
    return static_cast<int>(10 * power);
}

} // namespace

CTotalsChart::CTotalsChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(400, 300);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void CTotalsChart::SetGames(const std::vector<CGameRecord>* games) {
    m_listEngines.clear();
    m_vTotals.clear();
    m_vOrder.clear();
    if (games != nullptr) {
        m_vOrder.resize(games->size());
        std::iota(m_vOrder.begin(), m_vOrder.end(), 0);
        std::stable_sort(m_vOrder.begin(), m_vOrder.end(),
                         [&](int a, int b) { return (*games)[a].m_nGame < (*games)[b].m_nGame; });
        for (int g : m_vOrder)
            for (const std::string& engine : (*games)[g].m_aEngines)
                if (!m_listEngines.contains(QString::fromStdString(engine)))
                    m_listEngines << QString::fromStdString(engine);
        for (const QString& engine : m_listEngines) {
            std::vector<int> totals{0};
            for (int g : m_vOrder)
                totals.push_back(totals.back() + EngineScore((*games)[g], engine.toStdString()));
            m_vTotals.push_back(totals);
        }
    }
    update();
}

QRect CTotalsChart::Plot() const { return rect().adjusted(80, 40, -200, -50); }

int CTotalsChart::GameAt(int x) const {
    const int games = static_cast<int>(m_vOrder.size());
    const QRect plot = Plot();
    if (games == 0 || plot.width() <= 0)
        return -1;
    // Game k is drawn from x(k) to x(k + 1): its total stands at x(k + 1).
    const int k = static_cast<int>(std::floor((x - plot.left()) * static_cast<double>(games) / plot.width()));
    return k >= 0 && k < games ? m_vOrder[k] : -1;
}

void CTotalsChart::mousePressEvent(QMouseEvent* event) {
    const int game = GameAt(event->position().toPoint().x());
    if (game >= 0 && m_onGameChosen)
        m_onGameChosen(game);
}

void CTotalsChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plot = Plot();
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Running total of each engine over the games"));
    if (m_vTotals.empty() || m_vOrder.empty() || plot.width() <= 0 || plot.height() <= 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No games"));
        return;
    }
    int low = 0;
    int high = 0;
    for (const auto& totals : m_vTotals) {
        low = std::min(low, *std::min_element(totals.begin(), totals.end()));
        high = std::max(high, *std::max_element(totals.begin(), totals.end()));
    }
    const int step = GridStep(std::max(1, high - low), 8);
    low = static_cast<int>(std::floor(static_cast<double>(low) / step)) * step;
    high = static_cast<int>(std::ceil(static_cast<double>(high) / step)) * step;
    if (high == low)
        high = low + step;
    const int games = static_cast<int>(m_vOrder.size());
    auto X = [&](int k) { return plot.left() + plot.width() * static_cast<double>(k) / games; };
    auto Y = [&](int v) {
        return plot.bottom() - plot.height() * static_cast<double>(v - low) / (high - low);
    };

    // The grid, the zero line bold, the scores on the left and the games below.
    for (int v = low; v <= high; v += step) {
        painter.setPen(QPen(v == 0 ? Qt::black : QColor(220, 220, 220), v == 0 ? 1.5 : 1));
        painter.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, Y(v) - 10, plot.left() - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(v));
    }
    const int gameStep = GridStep(games, 10);
    for (int k = 0; k <= games; k += gameStep) {
        painter.setPen(QColor(220, 220, 220));
        painter.drawLine(QPointF(X(k), plot.top()), QPointF(X(k), plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(X(k) - 30, plot.bottom() + 4, 60, 20), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(k));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + 24, plot.width(), 20), Qt::AlignHCenter,
                     QStringLiteral("games played"));

    // One line per engine, and a legend with each engine's final total, the leader first.
    std::vector<int> byTotal(m_vTotals.size());
    std::iota(byTotal.begin(), byTotal.end(), 0);
    std::stable_sort(byTotal.begin(), byTotal.end(),
                     [&](int a, int b) { return m_vTotals[a].back() > m_vTotals[b].back(); });
    for (size_t e = 0; e < m_vTotals.size(); ++e) {
        QPainterPath path(QPointF(X(0), Y(0)));
        for (int k = 1; k <= games; ++k)
            path.lineTo(X(k), Y(m_vTotals[e][k]));
        painter.setPen(QPen(kLineColors[e % kColors], 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    int y = plot.top();
    for (int e : byTotal) {
        painter.setPen(QPen(kLineColors[e % kColors], 3));
        painter.drawLine(plot.right() + 16, y + 10, plot.right() + 40, y + 10);
        painter.setPen(Qt::black);
        painter.drawText(QRect(plot.right() + 46, y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1  %2").arg(m_listEngines[e]).arg(m_vTotals[e].back()));
        y += 24;
    }
}
