// A match at a glance, over the games of a record in the order of the match's games: each engine's
// running total; each engine's mean score a game with its 95% band as the games accumulate; and for two
// chosen engines the running sum of their paired differences on the same cards, deal by deal.
#pragma once

#include "tools/view/matchrecord.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class CTotalsChart : public QWidget {
public:
    enum View : int {
        kViewTotals, // each engine's running total
        kViewMeans,  // each engine's mean a game with its 95% band
        kViewPairs,  // the running sum of A's paired differences with B
    };

    // An engine's mean a game after some games of the match, with the half width of its 95% interval.
    struct CBand {
        int m_nGames = 0; // the engine's games so far; no mean before the first
        double m_dMean = 0;
        double m_dHalf = 0;
    };

    explicit CTotalsChart(QWidget* parent = nullptr);

    void SetGames(const std::vector<CGameRecord>* games);
    void SetView(int view);
    // The two engines whose paired differences the chart follows; names not in the record give none.
    void SetPair(const QString& a, const QString& b);

    int ViewShown() const { return m_nView; }
    // The engines in the order they first sit at the table, and for each its total after 0, 1, 2, ...
    // games.
    const QStringList& Engines() const { return m_listEngines; }
    const std::vector<std::vector<int>>& Totals() const { return m_vTotals; }
    // For each engine its mean a game with its band after 0, 1, 2, ... games of the match.
    const std::vector<std::vector<CBand>>& Means() const { return m_vMeans; }
    // The record's games in the order the chart draws them (by their index in the match).
    const std::vector<int>& Order() const { return m_vOrder; }
    const QString& PairA() const { return m_strPairA; }
    const QString& PairB() const { return m_strPairB; }
    // A's paired differences with B, deal by deal as the deals complete in the match's order, the record
    // index of the game that completed each, and their running sum (0 before the first deal).
    const std::vector<double>& PairDifferences() const { return m_vPairDifferences; }
    const std::vector<int>& PairGames() const { return m_vPairGames; }
    const std::vector<double>& PairSums() const { return m_vPairSums; }

    // Called with the record's index of a game clicked on the chart.
    std::function<void(int)> m_onGameChosen;

    QSize sizeHint() const override { return {1024, 728}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect Plot() const;
    int GameAt(int x) const;
    void Pair();
    void PaintTotals(QPainter& painter);
    void PaintMeans(QPainter& painter);
    void PaintPairs(QPainter& painter);

    const std::vector<CGameRecord>* m_pGames = nullptr;
    int m_nView = kViewTotals;
    QStringList m_listEngines;
    std::vector<std::vector<int>> m_vTotals;
    std::vector<std::vector<CBand>> m_vMeans;
    std::vector<int> m_vOrder;
    int m_nSeatings = 3; // 6 once a mirrored seating is seen
    QString m_strPairA;
    QString m_strPairB;
    std::vector<double> m_vPairDifferences;
    std::vector<int> m_vPairGames;
    std::vector<double> m_vPairSums;
};
