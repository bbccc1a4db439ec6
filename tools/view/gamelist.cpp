// The list of a record's games and its filter.
#include "tools/view/gamelist.h"
#include "tools/view/gamesteps.h"
#include <QStringList>

namespace {

// Indexed by Column, so the entries must stay in the enum's order.
const char* const kHeaders[CGameListModel::kColumns] = {
    "Game",     "Set", "Deal",       "Seating",     "West",       "South", "East",
    "Declarer", "Bid", "West score", "South score", "East score", "Fault"};

// seat is 0 to 2 in the order of the West, South and East columns.
QString Engine(const CGameRecord& game, int seat) { return QString::fromStdString(game.m_aEngines[seat]); }

// The faults in short: whose each was and what.
QString FaultCell(const CGameRecord& game) {
    // Each fault becomes "SEAT (engine): text", joined with "; "; a game without faults gives an
    // empty cell.
    QStringList faults;
    for (int i = 0; i < game.FaultCount(); ++i) {
        const CRecordFault& fault = game.FaultAt(i);
        faults << QStringLiteral("%1 (%2): %3")
                      .arg(QLatin1String(SeatName(fault.m_nSeat)), QString::fromStdString(fault.m_strEngine),
                           QString::fromStdString(FaultText(fault)));
    }
    return faults.join(QStringLiteral("; "));
}

} // namespace

// The model keeps the pointer, not a copy: the vector must stay alive until SetGames is called
// again, with nullptr to let it go.
void CGameListModel::SetGames(const std::vector<CGameRecord>* games) {
    beginResetModel();
    m_pGames = games;
    m_nRows = games == nullptr ? 0 : static_cast<int>(games->size());
    endResetModel();
}

// m_nRows is what the views were told, so it changes only between the begin and end calls.
// Example: 10 rows known, kept 9, vector now 12 games: row 9 is removed, then rows 9 to 11 are
// inserted. Removal comes first so the inserted rows start at kept.
void CGameListModel::Refresh(int kept) {
    if (m_pGames == nullptr)
        return;
    if (kept < m_nRows) {
        beginRemoveRows(QModelIndex(), kept, m_nRows - 1);
        m_nRows = kept;
        endRemoveRows();
    }
    const int games = static_cast<int>(m_pGames->size());
    if (games > m_nRows) {
        beginInsertRows(QModelIndex(), m_nRows, games - 1);
        m_nRows = games;
        endInsertRows();
    }
}

// Bounded by both the known rows and the vector's size.
const CGameRecord* CGameListModel::Game(int row) const {
    // The vector may already have changed while the views still learn of it.
    if (m_pGames == nullptr || row < 0 || row >= m_nRows || row >= static_cast<int>(m_pGames->size()))
        return nullptr;
    return &(*m_pGames)[row];
}

// A flat table: no item has children.
int CGameListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nRows; }

int CGameListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CGameListModel::data(const QModelIndex& index, int role) const {
    const CGameRecord* game = Game(index.row());
    // Display, sort and alignment are the only roles answered; every other role gets an empty
    // QVariant.
    if (game == nullptr || (role != Qt::DisplayRole && role != kSortRole && role != Qt::TextAlignmentRole))
        return QVariant();
    const int column = index.column();
    // Every column but the engine names, the declarer and the fault holds a number and is aligned
    // right.
    const bool number = column != kColWest && column != kColSouth && column != kColEast &&
                        column != kColFault && column != kColDeclarer;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(number ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
    switch (column) {
    case kColGame:
        return game->m_nGame;
    case kColSet:
        return game->m_nSet;
    case kColDeal:
        return game->m_nDeal;
    case kColSeating:
        return game->m_nSeating;
    case kColWest:
    case kColSouth:
    case kColEast:
        return Engine(*game, column - kColWest);
    case kColDeclarer:
        // A game without a declarer shows a dash but sorts as an empty string.
        if (game->m_nDeclarer < 0)
            return role == kSortRole ? QString() : QStringLiteral("–");
        return QStringLiteral("%1 (%2)").arg(QLatin1String(SeatName(game->m_nDeclarer)),
                                             Engine(*game, game->m_nDeclarer));
    case kColBid:
        // Only the display shows a dash for no bid; the sort role still gets the negative number,
        // so games without a bid sort before any bid.
        if (game->m_nBid < 0 && role == Qt::DisplayRole)
            return QStringLiteral("–");
        return game->m_nBid;
    case kColWestScore:
    case kColSouthScore:
    case kColEastScore:
        return game->m_aScores[column - kColWestScore];
    // Reached only by kColFault.
    default:
        return FaultCell(*game);
    }
}

QVariant CGameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Any other orientation, role or section falls back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QLatin1String(kHeaders[section]);
}

CGameFilter::CGameFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // Sorting reads kSortRole, so numbers sort by value rather than as text.
    setSortRole(CGameListModel::kSortRole);
}

void CGameFilter::SetEngine(const QString& engine) {
    m_strEngine = engine.toStdString();
    // Each change makes the proxy run filterAcceptsRow over every row again.
    invalidateFilter();
}

void CGameFilter::SetFaultsOnly(bool faultsOnly) {
    m_bFaultsOnly = faultsOnly;
    invalidateFilter();
}

bool CGameFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
    (void)parent;
    const CGameRecord* game = static_cast<const CGameListModel*>(sourceModel())->Game(row);
    if (game == nullptr)
        return false;
    // Faults-only looks at the game's own fault kind.
    if (m_bFaultsOnly && game->m_fault.m_nKind == kNoFault)
        return false;
    if (m_strEngine.empty())
        return true;
    // The name must equal an engine at some seat exactly; one seat is enough.
    for (const std::string& engine : game->m_aEngines)
        if (engine == m_strEngine)
            return true;
    return false;
}
