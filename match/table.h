// The unattended table: three engines, each hearing exactly the conversation the console gives an engine
// at its seat, with the other seats' bids and plays relayed as the console relays an operator's. Every
// seat is refereed; a fault ends the game and charges the faulty engine the timeout penalty.
#pragma once

#include "engine/lines.h"
#include "match/record.h"

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <string>

class CSeatLink;

struct CTableSettings {
    int m_nTimeoutMs = kAnswerTimeoutMs; // for every answer, acknowledgements included
    // The match values of the INFO line, with the options dialog's defaults.
    int m_nRound = kDefaultRound;
    int m_nTotalRounds = kDefaultTotalRounds;
    int m_nTotalGames = kDefaultTotalGames;
    int m_nAdvance = kDefaultAdvance;
    int m_nTopScore = kDefaultTopScore;
    QString m_strLogDir; // each engine's conversation at this table goes to a file here; empty: none
    int m_nTable = 1;    // the table's number, in log file names
    const std::atomic<bool>* m_pStop = nullptr; // set when the run is to stop at once
};

struct CSeatEngine {
    int m_nIndex = 0; // the engine's index in the match, which keeps one process per table
    std::string m_strName;
    QString m_strPath;
};

struct CGameSetup {
    int m_nGame = 0;
    int m_nGroup = 0;
    int m_nSet = 1;
    int m_nDeal = 1; // 1..9: its number in INFO and its first bidder
    int m_nSeating = 0;
    const int* m_pDeal = nullptr; // the 54 codes
    CSeatEngine m_aSeats[kSeats]; // the engines at West, South, East
};

enum GameResult : int {
    kGamePlayed,   // the record holds the game
    kGameStopped,  // the run was stopped; nothing to record
    kGameNoEngine, // an engine could not be started: StartError() says which
};

class CMatchTable {
public:
    explicit CMatchTable(const CTableSettings& settings);
    // Tells every engine "Exit\n".
    ~CMatchTable();

    CMatchTable(const CMatchTable&) = delete;
    CMatchTable& operator=(const CMatchTable&) = delete;

    GameResult PlayGame(const CGameSetup& setup, CGameRecord& record);
    // Ends every engine at once, with whatever it started.
    void EndEngines();

    const std::string& StartError() const { return m_strStartError; }
    // Table events so far: deal starts, bids, plays, hand-overs and deal ends, each heard by every seat.
    long long Events() const { return m_nEvents; }
    // Lines sent that await an answer, each one pipe round trip.
    long long Exchanges() const { return m_nExchanges; }

private:
    class CGame;

    CSeatLink* Link(const CSeatEngine& engine);

    CTableSettings m_settings;
    std::map<int, std::unique_ptr<CSeatLink>> m_links; // by engine index
    std::string m_strStartError;
    long long m_nEvents = 0;
    long long m_nExchanges = 0;
};
