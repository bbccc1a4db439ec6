// A match record as the match runner writes it: one JSON object per game, one game a line, appended as
// each game ends. The reader takes what is whole: it reads each line as the runner does (match/record.h),
// checks every number, replays the game with the card rules, and stops at the first line that is cut off
// or is not a game the runner could have written, saying where and why.
#pragma once

#include "rules/rules.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

inline constexpr int kRecordSeats = 3;
inline constexpr int kDealtCards = 17;

enum RecordFault : int {
    kNoFault,
    kBidFault,     // a bid reply that is no bid
    kPlayFault,    // a play the validation refused
    kTimeoutFault, // no answer in time
    kCrashFault,   // the engine ended or closed its output
};

struct CRecordBid {
    int m_nSeat;
    int m_nBid;
};

struct CRecordPlay {
    int m_nSeat;
    int m_aCards[kRowSlots]; // in the order of the reply, -1 after them; a pass is all -1
};

// How the game ended when it did not end at the table.
struct CRecordFault {
    int m_nKind = kNoFault;
    int m_nSeat = -1;
    std::string m_strEngine;
    std::string m_strDetail; // "Error N" for a play, the console's text for a bid, what happened otherwise
    bool m_bReply = false;   // the engine's raw reply, when there was one
    std::string m_strReply;
    std::vector<int> m_vCards; // a refused play's cards as parsed from the reply
    int m_nCode = 0;           // a refused play's validation code, 1..6
};

struct CRecordedGame {
    int m_nLine = 0; // line of the record file, from 1
    int m_nGame = 0; // index in the match's enumeration of games
    int m_nGroup = 0;
    int m_nSet = 0;
    int m_nDeal = 0; // 1..9 within the set
    int m_nSeating = 0;
    std::string m_aEngines[kRecordSeats]; // West, South, East
    int m_aDeal[kPackSize]; // the deal as in the deal set: three hands of 17, then the leftover 3
    std::vector<CRecordBid> m_vBids;
    int m_nDeclarer = -1;
    int m_nBid = -1;
    std::vector<CRecordPlay> m_vPlays;
    int m_nBombs = 0;
    int m_nRocket = 0;
    int m_aSprings[2] = {}; // declarer's, defenders'
    int m_aScores[kRecordSeats] = {};
    CRecordFault m_fault;
};

struct CMatchRecord {
    QString m_strPath;
    bool m_bOpened = false; // the file could be read at all
    std::vector<CRecordedGame> m_vGames;
    // Where reading stopped before the end of the file: the line (from 1) and why; 0 when it read to the
    // end.
    int m_nStopLine = 0;
    QString m_strStop;
};

// Reads one line of a record (without its line end) into `game`; false with the reason when it is not a
// game of a match record, or its game does not replay under the rules as written.
bool ParseGameLine(const QByteArray& line, CRecordedGame& game, QString& why);

// Reads a whole record from its text, as far as it is whole.
CMatchRecord ReadMatchText(const QByteArray& text);
// Reads a record file; a file that cannot be read gives no games and says so.
CMatchRecord ReadMatchRecord(const QString& path);

// The score an engine took in a game: the sum over the seats it held.
int EngineScore(const CRecordedGame& game, const std::string& engine);
