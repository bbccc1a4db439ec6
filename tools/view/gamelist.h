// The games of a record as a list: one row a game, sortable by any column, and filtered by an engine
// that sat at the table and by whether the game ended in a fault.
#pragma once

#include "tools/view/matchrecord.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

class CGameListModel : public QAbstractTableModel {
public:
    enum Column : int {
        kColGame,
        kColSet,
        kColDeal,
        kColSeating,
        kColWest,
        kColSouth,
        kColEast,
        kColDeclarer,
        kColBid,
        kColWestScore,
        kColSouthScore,
        kColEastScore,
        kColFault,
        kColumns
    };
    // Numbers sort as numbers, texts as texts.
    static constexpr int kSortRole = Qt::UserRole;

    explicit CGameListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetGames(const std::vector<CGameRecord>* games);
    // The games have changed at the end: the first `kept` rows are the same games, the rest are new. Rows
    // are removed and added, so the views keep their place.
    void Refresh(int kept);
    const CGameRecord* Game(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<CGameRecord>* m_pGames = nullptr;
    int m_nRows = 0; // the rows the views know of
};

class CGameFilter : public QSortFilterProxyModel {
public:
    explicit CGameFilter(QObject* parent = nullptr);

    // An empty name shows every engine's games.
    void SetEngine(const QString& engine);
    void SetFaultsOnly(bool faultsOnly);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    std::string m_strEngine;
    bool m_bFaultsOnly = false;
};
