// The running totals chart and its two other views, drawn with a painter.
#include "tools/view/totalschart.h"
#include "match/sprt.h"
#include "match/standings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace {

// Engine e draws in colour e % kColors, so a ninth engine takes the first engine's colour again.
const QColor kLineColors[] = {QColor(220, 50, 47),   QColor(38, 139, 210), QColor(133, 153, 0),
                              QColor(211, 54, 130),  QColor(181, 137, 0),  QColor(42, 161, 152),
                              QColor(108, 113, 196), QColor(203, 75, 22)};
constexpr int kColors = sizeof kLineColors / sizeof kLineColors[0];
// The two-sided 95% point of the normal distribution.
constexpr double kZ95 = 1.96;
// Bands of the first few games are wide enough to flatten the rest: the scale is taken from later ones.
constexpr int kSteadyGames = 10;

// A step between grid lines of 1, 2 or 5 times a power of ten that gives about `lines` lines over `span`.
double GridStep(double span, int lines) {
    // The step is never below 1. For example, span 37 over 8 lines gives raw 4.625 and power 1; 1
    // and 2 are too small, so the step is 5. Span 5 gives raw max(1, 0.625) = 1, so the step is 1.
    const double raw = std::max(1.0, span / lines);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw)
            return factor * power;
    return 10 * power;
}

// Only positive values get a plus sign; the value is written with `decimals` places.
QString Signed(double value, int decimals) {
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

// A plot's frame: the values from `low` to `high` rounded out to grid lines, `count` steps across.
class CFrame {
public:
    // The range is widened to hold zero, then rounded out to whole steps. For example, low −13 and
    // high 37 give span 50, step 10, and a frame from −20 to 40. With both at 0 the step is 1 and
    // the top is raised to 1, so Y never divides by zero. X is kept from dividing by zero by the
    // count being at least 1.
    CFrame(const QRect& plot, double low, double high, int count)
        : m_plot(plot), m_nCount(std::max(1, count)) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
        m_dStep = GridStep(std::max(1.0, high - low), 8);
        m_dLow = std::floor(low / m_dStep) * m_dStep;
        m_dHigh = std::ceil(high / m_dStep) * m_dStep;
        if (m_dHigh == m_dLow)
            m_dHigh = m_dLow + m_dStep;
    }

    // Point k of `count` lies k/count of the way across the plot. Y puts m_dLow at the bottom and
    // m_dHigh at the top.
    double X(double k) const { return m_plot.left() + m_plot.width() * k / m_nCount; }
    double Y(double v) const { return m_plot.bottom() - m_plot.height() * (v - m_dLow) / (m_dHigh - m_dLow); }

    // The grid, the zero line bold, the values on the left and the counts below.
    void Paint(QPainter& painter, const QString& across) const {
        // Steps are whole numbers, so v stays exact. Zero is always in the range, so v meets 0
        // exactly and the zero line is drawn bold. The half-step slack keeps the top line in.
        for (double v = m_dLow; v <= m_dHigh + m_dStep / 2; v += m_dStep) {
            painter.setPen(QPen(v == 0 ? Qt::black : QColor(220, 220, 220), v == 0 ? 1.5 : 1));
            painter.drawLine(QPointF(m_plot.left(), Y(v)), QPointF(m_plot.right(), Y(v)));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, Y(v) - 10, m_plot.left() - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(v));
        }
        // The counts axis gets its own step, aiming at about ten lines. For example, 137 games
        // give raw 13.7, so the step is 20 and lines stand at 0, 20, … 120.
        const int countStep = static_cast<int>(GridStep(m_nCount, 10));
        for (int k = 0; k <= m_nCount; k += countStep) {
            painter.setPen(QColor(220, 220, 220));
            painter.drawLine(QPointF(X(k), m_plot.top()), QPointF(X(k), m_plot.bottom()));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(X(k) - 30, m_plot.bottom() + 4, 60, 20), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(k));
        }
        painter.drawText(QRect(m_plot.left(), m_plot.bottom() + 24, m_plot.width(), 20), Qt::AlignHCenter,
                         across);
    }

private:
    QRect m_plot;
    int m_nCount;
    double m_dLow, m_dHigh, m_dStep;
};

// The legend beside the plot: a stroke of each pen with its text, top to bottom; no stroke for NoPen.
void PaintLegend(QPainter& painter, const QRect& plot, const std::vector<std::pair<QPen, QString>>& entries) {
    // Entries are 24 pixels apart from the plot's top. The stroke runs from 16 to 40 pixels right
    // of the plot and the text starts at 46, inside the 200 pixels Plot leaves on the right.
    int y = plot.top();
    for (const auto& [pen, text] : entries) {
        painter.setPen(pen);
        painter.drawLine(plot.right() + 16, y + 10, plot.right() + 40, y + 10);
        painter.setPen(Qt::black);
        painter.drawText(QRect(plot.right() + 46, y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += 24;
    }
}

} // namespace

// The background is white, filled by Qt through autoFillBackground.
CTotalsChart::CTotalsChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(400, 300);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

// Only the pointer is kept. Totals and bands are worked out here, but Pair and GameAt read the
// games again later, so the vector has to outlive the chart's use of it.
void CTotalsChart::SetGames(const std::vector<CGameRecord>* games) {
    m_pGames = games;
    m_listEngines.clear();
    m_vTotals.clear();
    m_vMeans.clear();
    m_vOrder.clear();
    m_nSeatings = 3;
    if (games != nullptr) {
        // Games are ordered by their number. The sort is stable, so equal numbers keep the order
        // of the vector.
        m_vOrder.resize(games->size());
        std::iota(m_vOrder.begin(), m_vOrder.end(), 0);
        std::stable_sort(m_vOrder.begin(), m_vOrder.end(),
                         [&](int a, int b) { return (*games)[a].m_nGame < (*games)[b].m_nGame; });
        for (int g : m_vOrder) {
            // Becomes 6 as soon as any game has seating 3 or more; otherwise it stays 3.
            m_nSeatings = (*games)[g].m_nSeating >= 3 ? 6 : m_nSeatings;
            // Engines are listed in the order they first appear. Each engine's index there picks
            // its row of totals and bands and its colour.
            for (const std::string& engine : (*games)[g].m_aEngines)
                if (!m_listEngines.contains(QString::fromStdString(engine)))
                    m_listEngines << QString::fromStdString(engine);
        }
        for (const QString& engine : m_listEngines) {
            const std::string name = engine.toStdString();
            // totals[k] is the engine's total after the first k games in order, so every row holds
            // one more entry than there are games. A game without the engine adds 0 and carries
            // its band over unchanged.
            std::vector<int> totals{0};
            std::vector<CBand> means{CBand()};
            long long played = 0;
            double sum = 0, squares = 0;
            for (int g : m_vOrder) {
                const CGameRecord& game = (*games)[g];
                const int score = EngineScore(game, name);
                totals.push_back(totals.back() + score);
                CBand band = means.back();
                if (std::find(std::begin(game.m_aEngines), std::end(game.m_aEngines), name) !=
                    std::end(game.m_aEngines)) {
                    ++played;
                    sum += score;
                    squares += static_cast<double>(score) * score;
                    band.m_nGames = static_cast<int>(played);
                    // The band's count, mean and half width are taken from the games played so
                    // far, through the count, the sum and the sum of squares.
                    MeanInterval(played, sum, squares, band.m_dMean, band.m_dHalf);
                }
                means.push_back(band);
            }
            m_vTotals.push_back(std::move(totals));
            m_vMeans.push_back(std::move(means));
        }
    }
    // The pair depends on m_vOrder and m_nSeatings, so new games redo it.
    Pair();
    update();
}

void CTotalsChart::SetView(int view) {
    m_nView = view;
    update();
}

void CTotalsChart::SetPair(const QString& a, const QString& b) {
    m_strPairA = a;
    m_strPairB = b;
    Pair();
    update();
}

// m_vPairSums starts at 0 and gains one running sum for each completed deal. The pair stays empty
// without games, with a name missing, or with the same engine twice.
void CTotalsChart::Pair() {
    m_vPairDifferences.clear();
    m_vPairGames.clear();
    m_vPairSums.assign(1, 0.0);
    if (m_pGames == nullptr || m_strPairA.isEmpty() || m_strPairB.isEmpty() || m_strPairA == m_strPairB)
        return;
    // A deal's difference waits for every group of the record that holds both engines, as the match's
    // sequential test does.
    const std::string a = m_strPairA.toStdString(), b = m_strPairB.toStdString();
    auto holds = [](const CGameRecord& game, const std::string& engine) {
        return std::find(game.m_aEngines, game.m_aEngines + kSeats, engine) != game.m_aEngines + kSeats;
    };
    // Counts the distinct groups among the games that hold both engines. That count is handed to
    // the pairing.
    std::set<int> groups;
    for (const CGameRecord& game : *m_pGames)
        if (holds(game, a) && holds(game, b))
            groups.insert(game.m_nGroup);
    CDealPairing pairing(a, b, m_nSeatings, static_cast<int>(groups.size()));
    for (int g : m_vOrder) {
        double difference = 0;
        // Add gives a difference only when a deal is complete. The game that completed it is kept,
        // so a click on that deal picks that game.
        if (!pairing.Add((*m_pGames)[g], difference))
            continue;
        m_vPairDifferences.push_back(difference);
        m_vPairGames.push_back(g);
        m_vPairSums.push_back(m_vPairSums.back() + difference);
    }
}

// The margins leave 80 pixels on the left for values, 40 on top for the title, 200 on the right
// for the legend and 50 below for the counts and their label.
QRect CTotalsChart::Plot() const { return rect().adjusted(80, 40, -200, -50); }

int CTotalsChart::GameAt(int x) const {
    const bool pairs = m_nView == kViewPairs;
    const int count = static_cast<int>(pairs ? m_vPairGames.size() : m_vOrder.size());
    const QRect plot = Plot();
    if (count == 0 || plot.width() <= 0)
        return -1;
    // Game (or deal) k is drawn from x(k) to x(k + 1): its value stands at x(k + 1).
    const int k = static_cast<int>(std::floor((x - plot.left()) * static_cast<double>(count) / plot.width()));
    if (k < 0 || k >= count)
        return -1;
    return pairs ? m_vPairGames[k] : m_vOrder[k];
}

void CTotalsChart::mousePressEvent(QMouseEvent* event) {
    const int game = GameAt(event->position().toPoint().x());
    // The callback runs only when a game was hit and a callback is set.
    if (game >= 0 && m_onGameChosen)
        m_onGameChosen(game);
}

void CTotalsChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    // Any view other than means or pairs draws the totals.
    if (m_nView == kViewMeans)
        PaintMeans(painter);
    else if (m_nView == kViewPairs)
        PaintPairs(painter);
    else
        PaintTotals(painter);
}

void CTotalsChart::PaintTotals(QPainter& painter) {
    const QRect plot = Plot();
    painter.drawText(rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Running total of each engine over the games"));
    if (m_vTotals.empty() || m_vOrder.empty() || plot.width() <= 0 || plot.height() <= 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No games"));
        return;
    }
    // Both ends start at 0, so the range holds zero, as CFrame also makes sure.
    int low = 0;
    int high = 0;
    for (const auto& totals : m_vTotals) {
        low = std::min(low, *std::min_element(totals.begin(), totals.end()));
        high = std::max(high, *std::max_element(totals.begin(), totals.end()));
    }
    const int games = static_cast<int>(m_vOrder.size());
    const CFrame frame(plot, low, high, games);
    frame.Paint(painter, QStringLiteral("games played"));

    // One line per engine, and a legend with each engine's final total, the leader first.
    for (size_t e = 0; e < m_vTotals.size(); ++e) {
        // Each line starts at (0, 0), matching totals[0], and reaches point k with the total after
        // k games.
        QPainterPath path(QPointF(frame.X(0), frame.Y(0)));
        for (int k = 1; k <= games; ++k)
            path.lineTo(frame.X(k), frame.Y(m_vTotals[e][k]));
        painter.setPen(QPen(kLineColors[e % kColors], 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    std::vector<int> byTotal(m_vTotals.size());
    std::iota(byTotal.begin(), byTotal.end(), 0);
    // The legend lists engines by final total, highest first. Ties keep the order of first
    // appearance, and colours follow each engine's index, not its rank.
    std::stable_sort(byTotal.begin(), byTotal.end(),
                     [&](int a, int b) { return m_vTotals[a].back() > m_vTotals[b].back(); });
    std::vector<std::pair<QPen, QString>> legend;
    for (int e : byTotal)
        legend.emplace_back(QPen(kLineColors[e % kColors], 3),
                            QStringLiteral("%1  %2").arg(m_listEngines[e]).arg(m_vTotals[e].back()));
    PaintLegend(painter, plot, legend);
}

// Each engine's mean a game as the games accumulate, in a band of its 95% interval: with equal engines the
// bands close in on each other, where the totals only drift apart by the luck of the seats.
void CTotalsChart::PaintMeans(QPainter& painter) {
    const QRect plot = Plot();
    painter.drawText(rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Mean score a game of each engine, with its 95% band"));
    if (m_vMeans.empty() || m_vOrder.empty() || plot.width() <= 0 || plot.height() <= 0) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No games"));
        return;
    }
    double low = 0, high = 0;
    // Pass 0 looks only at bands of at least kSteadyGames games. Only when that leaves both ends
    // at 0, as with fewer than ten games for everyone, does pass 1 take every band with a game.
    // The wider early bands are then cut off at the plot's edge by the clip below.
    for (int pass = 0; pass < 2 && low == 0 && high == 0; ++pass)
        for (const auto& means : m_vMeans)
            for (const CBand& band : means)
                if (band.m_nGames >= (pass == 0 ? kSteadyGames : 1)) {
                    low = std::min(low, band.m_dMean - band.m_dHalf);
                    high = std::max(high, band.m_dMean + band.m_dHalf);
                }
    const int games = static_cast<int>(m_vOrder.size());
    const CFrame frame(plot, low, high, games);
    frame.Paint(painter, QStringLiteral("games played"));

    painter.save();
    // The clip reaches a pixel past the plot, so lines lying on its edge are not cut.
    painter.setClipRect(plot.adjusted(0, -1, 1, 1));
    for (size_t e = 0; e < m_vMeans.size(); ++e) {
        const std::vector<CBand>& means = m_vMeans[e];
        const QColor color = kLineColors[e % kColors];
        QPolygonF upper, lower;
        QPainterPath line;
        for (int k = 1; k <= games; ++k) {
            const CBand& band = means[k];
            // Games before the engine's first are skipped, so its line starts where it first
            // played.
            if (band.m_nGames == 0)
                continue;
            const QPointF at(frame.X(k), frame.Y(band.m_dMean));
            if (line.elementCount() == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
            // Bands need two games or more. Upper points run left to right and lower points are
            // put in front, so upper + lower closes one ring round the band.
            if (band.m_nGames >= 2) {
                upper << QPointF(frame.X(k), frame.Y(band.m_dMean + band.m_dHalf));
                lower.prepend(QPointF(frame.X(k), frame.Y(band.m_dMean - band.m_dHalf)));
            }
        }
        QColor fill = color;
        fill.setAlpha(40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(upper + lower);
        painter.setPen(QPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    painter.restore();

    std::vector<std::pair<QPen, QString>> legend;
    for (size_t e = 0; e < m_vMeans.size(); ++e) {
        // Every listed engine played at least once, so its last band has a mean to show, such as
        // "+3.2 ± 1.5".
        const CBand& last = m_vMeans[e].back();
        legend.emplace_back(QPen(kLineColors[e % kColors], 3),
                            QStringLiteral("%1  %2 ± %3")
                                .arg(m_listEngines[e], Signed(last.m_dMean, 1))
                                .arg(last.m_dHalf, 0, 'f', 1));
    }
    PaintLegend(painter, plot, legend);
}

// A's paired differences with B summed deal by deal: luck of the cards cancels in each, so a line that
// leaves the dashed band (where 95% of sums would stay if neither engine were better) shows a difference.
void CTotalsChart::PaintPairs(QPainter& painter) {
    const QRect plot = Plot();
    painter.drawText(
        rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
        QStringLiteral("%1 minus %2 on the same cards: the paired differences summed deal by deal")
            .arg(m_strPairA, m_strPairB));
    const int deals = static_cast<int>(m_vPairDifferences.size());
    if (deals == 0 || plot.width() <= 0 || plot.height() <= 0) {
        painter.drawText(rect(), Qt::AlignCenter,
                         m_strPairA.isEmpty() || m_strPairB.isEmpty() || m_strPairA == m_strPairB
                             ? QStringLiteral("Choose two engines")
                             : QStringLiteral("No deal yet that both played in every seating"));
        return;
    }
    double sum = 0, squares = 0;
    for (double d : m_vPairDifferences) {
        sum += d;
        squares += d * d;
    }
    double mean = 0, half = 0;
    MeanInterval(deals, sum, squares, mean, half);
    // The spread of one difference, from the interval's half width.
    const double spread = half / kZ95 * std::sqrt(static_cast<double>(deals));
    double low = *std::min_element(m_vPairSums.begin(), m_vPairSums.end());
    double high = *std::max_element(m_vPairSums.begin(), m_vPairSums.end());
    // The range is widened to hold the band's end. With a spread of 5.1 over 25 deals that is
    // ±1.96 · 5.1 · 5 ≈ ±50.
    low = std::min(low, -kZ95 * spread * std::sqrt(static_cast<double>(deals)));
    high = std::max(high, kZ95 * spread * std::sqrt(static_cast<double>(deals)));
    const CFrame frame(plot, low, high, deals);
    frame.Paint(painter, QStringLiteral("deals played by both in every seating"));

    QPainterPath band;
    QPainterPath bandBelow;
    for (int k = 0; k <= deals; ++k) {
        // The band is centred on zero, not on the mean, and widens with the square root of the
        // deals. It is 0 at k = 0.
        const double width = kZ95 * spread * std::sqrt(static_cast<double>(k));
        const QPointF above(frame.X(k), frame.Y(width));
        const QPointF below(frame.X(k), frame.Y(-width));
        if (k == 0) {
            band.moveTo(above);
            bandBelow.moveTo(below);
        } else {
            band.lineTo(above);
            bandBelow.lineTo(below);
        }
    }
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(band);
    painter.drawPath(bandBelow);

    // The line starts at (0, 0), matching m_vPairSums[0], and reaches point k with the sum after k
    // deals.
    QPainterPath line(QPointF(frame.X(0), frame.Y(0)));
    for (int k = 1; k <= deals; ++k)
        line.lineTo(frame.X(k), frame.Y(m_vPairSums[k]));
    painter.setPen(QPen(kLineColors[0], 2));
    painter.drawPath(line);
    // The two NoPen entries draw no stroke and serve as plain text lines: the deal count and the
    // mean ± half width a deal.
    PaintLegend(
        painter, plot,
        {{QPen(kLineColors[0], 3), QStringLiteral("%1 − %2").arg(m_strPairA, m_strPairB)},
         {QPen(Qt::gray, 1, Qt::DashLine), QStringLiteral("95% if equal")},
         {QPen(Qt::NoPen), QStringLiteral("%1 deals").arg(deals)},
         {QPen(Qt::NoPen), QStringLiteral("%1 ± %2 a deal").arg(Signed(mean, 1)).arg(half, 0, 'f', 1)}});
}
