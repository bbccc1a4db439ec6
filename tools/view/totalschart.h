// A match at a glance: each engine's running total over the games of a record, in the order of the
// match's games, drawn as one line per engine.
#pragma once

#include "tools/view/record.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class CTotalsChart : public QWidget {
public:
    explicit CTotalsChart(QWidget* parent = nullptr);

    void SetGames(const std::vector<CGameRecord>* games);

    // The engines in the order they first sit at the table, and for each its total after 0, 1, 2, ...
    // games.
    const QStringList& Engines() const { return m_listEngines; }
    const std::vector<std::vector<int>>& Totals() const { return m_vTotals; }
    // The record's games in the order the chart draws them (by their index in the match).
    const std::vector<int>& Order() const { return m_vOrder; }

    // Called with the record's index of a game clicked on the chart.
    std::function<void(int)> m_onGameChosen;

    QSize sizeHint() const override { return {1024, 728}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect Plot() const;
    int GameAt(int x) const;

    QStringList m_listEngines;
    std::vector<std::vector<int>> m_vTotals;
    std::vector<int> m_vOrder;
};
