// The unattended table: its engines, one process each for the engines it seats, and its games.
#include "match/table.h"

#include "match/game.h"
#include "match/seatlink.h"

#include <algorithm>

CMatchTable::CMatchTable(const CTableSettings& settings) : m_settings(settings) {}

CMatchTable::~CMatchTable() = default;

void CMatchTable::EndEngines() {
    for (auto& [index, link] : m_links)
        link->End();
    m_links.clear();
}

void CMatchTable::EndEngine(int index) {
    const auto it = m_links.find(index);
    if (it == m_links.end())
        return;
    it->second->End();
    m_links.erase(it);
}

// Returns the engine's running link, made on first use with the settings' engine factory or, when
// that is null, the table's own local engines; a link lost between games is ended and started
// again on the shared wakeup.
CSeatLink* CMatchTable::Link(const CSeatEngine& engine, int seat) {
    std::unique_ptr<CSeatLink>& link = m_links[engine.m_nIndex];
    if (!link)
        link = std::make_unique<CSeatLink>(engine, m_settings.m_nTable, m_settings.m_strLogDir,
                                           m_settings.m_nErrorLogBytes, m_settings.m_nTimeoutMs,
                                           m_settings.m_pEngines != nullptr ? *m_settings.m_pEngines
                                                                            : m_localEngines);
    if (link->LostBetweenGames())
        link->End();
    if (link->Running())
        return link.get();
    if (link->Start(m_wakeup) == kEngineStarted)
        return link.get();
    // On a failed start, the reason and the seat are kept for StartError() and StartFailedSeat(),
    // and the link is dropped so that a later game tries a fresh one.
    m_strStartError = link->StartFailure();
    m_nStartFailedSeat = seat;
    m_links.erase(engine.m_nIndex);
    return nullptr;
}

GameResult CMatchTable::PlayGame(const CGameSetup& setup, CGameRecord& record) {
    // Engines of another triple are told "Exit\n"; this table keeps one process per engine it seats.
    for (auto it = m_links.begin(); it != m_links.end();) {
        const bool seated = std::any_of(setup.m_aSeats, setup.m_aSeats + kSeats,
                                        [&](const CSeatEngine& e) { return e.m_nIndex == it->first; });
        it = seated ? std::next(it) : m_links.erase(it);
    }
    CSeatLink* links[kSeats];
    // Seats are linked in order West, South, East; the first that cannot start ends the game as
    // kGameNoEngine, and the links already made stay for the next game.
    for (int s = 0; s < kSeats; ++s)
        if ((links[s] = Link(setup.m_aSeats[s], s)) == nullptr)
            return kGameNoEngine;
    // Each engine's log is marked with the game, set, deal, seating and its own seat before play
    // begins.
    for (int s = 0; s < kSeats; ++s)
        links[s]->Mark("game " + std::to_string(setup.m_nGame) + " begins: set " +
                       std::to_string(setup.m_nSet) + ", deal " + std::to_string(setup.m_nDeal) +
                       ", seating " + std::to_string(setup.m_nSeating) + "; " + setup.m_aSeats[s].m_strName +
                       " plays " + SeatName(s));
    CGame game(*this, setup, links, record);
    return game.Play();
}
