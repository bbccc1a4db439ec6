// The match record: one JSON line per game (a deal in one seating), written as the game ends, so a stopped
// run loses nothing it finished and can go on from the file. The viewer reads the same lines.
#pragma once

#include "rules/rules.h"

#include <string>
#include <vector>

// Kinds of fault; a fault ends the game at once.
inline constexpr char kFaultBid[] = "bid";         // a bid reply without a bid 0..3
inline constexpr char kFaultPlay[] = "play";       // a play the validation refused
inline constexpr char kFaultTimeout[] = "timeout"; // no answer in time
inline constexpr char kFaultCrash[] = "crash";     // the engine ended, or closed its output or input

struct CFault {
    int m_nSeat = -1;
    std::string m_strEngine;
    std::string m_strKind;
    std::string m_strDetail;
    bool m_bHasReply = false;
    std::string m_strReply;    // the raw reply, when there was one
    std::vector<int> m_aCards; // the parsed cards of a refused play
};

struct CPlayStep {
    int m_nSeat = 0;
    std::vector<int> m_aCards; // as the reply gave them; empty for a pass
};

struct CGameRecord {
    int m_nGame = 0;           // index in the match's fixed enumeration of games
    int m_nGroup = 0;          // index of the triple of engines
    int m_nSet = 1;            // deal set, from 1
    int m_nDeal = 1;           // 1..9 within the set
    int m_nSeating = 0;        // 0..2 rotated, 0..5 all orders
    std::string m_aEngines[3]; // at West, South, East
    int m_aDeal[kPackSize] = {};
    std::vector<std::pair<int, int>> m_aBids; // seat and bid, in order
    int m_nDeclarer = -1;
    int m_nBid = -1;
    std::vector<CPlayStep> m_aPlays;
    int m_nBombs = 0;
    int m_nRocket = 0;
    int m_nDeclarerSpring = 0;
    int m_nDefenderSpring = 0;
    int m_aScores[3] = {};
    bool m_bFault = false;
    CFault m_fault;
};

// The record's line for a game, ended by "\n".
std::string FormatRecordLine(const CGameRecord& record);
// Reads one line back; false when it is not a whole game record.
bool ParseRecordLine(const std::string& line, CGameRecord& record);

// `text` as the body of a JSON string: quotes, backslashes and control characters escaped, valid UTF-8
// kept, and any byte that is not valid UTF-8 written as the code point of the same value.
std::string JsonEscape(const std::string& text);
