// The match record: one JSON line per game (a deal in one seating), written as the game ends, so a stopped
// run loses nothing it finished and can go on from the file. One model of a recorded game, one writer and
// one reader: the runner's resume, the standings and the viewer all read the lines with it, and a line is
// a game only when every number lies where the game puts it and the game replays under the rules.
#pragma once

#include "rules/deal.h"

#include <functional>
#include <string>
#include <vector>

// Kinds of fault; a fault ends the game at once.
enum FaultKind : int {
    kNoFault,
    kBidFault,       // a bid reply without a bid 0..3
    kPlayFault,      // a play the validation refused
    kTimeoutFault,   // no answer in time
    kCrashFault,     // the engine ended, or closed its output or input
    kWithdrawnFault, // the engine was withdrawn from the match before the game: it was not played
};
// The kind's name in the record: "bid", "play", "timeout", "crash", "withdrawn"; "" for no fault.
const char* FaultKindName(int kind);
// The kind of a name in the record; kNoFault for a name that is none.
int FaultKindNamed(const std::string& name);

// How the game ended when it did not end at the table.
struct CRecordFault {
    int m_nKind = kNoFault;
    int m_nSeat = -1;
    std::string m_strEngine;
    std::string m_strDetail; // "Error N" for a play, the console's text for a bid, what happened otherwise
    bool m_bReply = false;   // the engine's raw reply, when there was one
    std::string m_strReply;
    std::vector<int> m_vCards; // a refused play's cards as parsed from the reply, which need not be cards
    int m_nCode = 0;           // a refused play's validation code, 1..6
};

struct CRecordBid {
    int m_nSeat;
    int m_nBid;
    bool operator==(const CRecordBid&) const = default;
};

struct CRecordPlay {
    int m_nSeat;
    int m_aCards[kRowSlots]; // in the order of the reply, -1 after them; a pass is all -1
};

struct CGameRecord {
    int m_nLine = 0;                // line of the record file it was read from, from 1; 0 when not read
    int m_nGame = 0;                // index in the match's fixed enumeration of games
    int m_nGroup = 0;               // index of the triple of engines
    int m_nSet = 1;                 // deal set, from 1
    int m_nDeal = 1;                // 1..9 within the set
    int m_nSeating = 0;             // 0..2 rotated, 0..5 all orders
    std::string m_aEngines[kSeats]; // at West, South, East
    int m_aDeal[kPackSize] = {};    // as in the deal set: West's 17, South's 17, East's 17, the leftover 3
    std::vector<CRecordBid> m_vBids;
    int m_nDeclarer = -1;
    int m_nBid = -1;
    std::vector<CRecordPlay> m_vPlays;
    int m_nBombs = 0;
    int m_nRocket = 0;
    int m_nDeclarerSpring = 0;
    int m_nDefenderSpring = 0;
    int m_aScores[kSeats] = {};
    // The milliseconds each bid and each play took, from the question written to the answer read, in the
    // order of m_vBids and m_vPlays; records written before the runner kept them have none.
    bool m_bThinkTimes = false;
    std::vector<int> m_vBidMs;
    std::vector<int> m_vPlayMs;
    // The fault of the lowest faulty seat; the faults of the other faulty seats, in seat order, when more
    // than one seat failed the exchange that ended the game. Each is charged as if it were the only one.
    CRecordFault m_fault;
    std::vector<CRecordFault> m_vMoreFaults;

    bool HasFault() const { return m_fault.m_nKind != kNoFault; }
    int FaultCount() const { return HasFault() ? 1 + static_cast<int>(m_vMoreFaults.size()) : 0; }
    // Fault i of FaultCount(), in seat order.
    const CRecordFault& FaultAt(int i) const { return i == 0 ? m_fault : m_vMoreFaults[i - 1]; }
};

// The score of `seat` in a game that ended in the faults of `record`: the penalties add up as if each
// fault were booked on its own.
int FaultScore(const CGameRecord& record, int seat);

// The record's line for a game, ended by "\n".
std::string FormatRecordLine(const CGameRecord& record);
// Reads one line (its line end may stay) into `record`; false, with the reason in `why`, when it is not a
// game of a match record: not a whole record line, a number out of its range, or a game that does not
// replay under the rules as written.
bool ParseRecordLine(const std::string& line, CGameRecord& record, std::string& why);

// One step of a recorded game replayed on the deal model: the deal as dealt, a bid, a play or pass, or
// the fault that ended the game (the first, when several seats were at fault).
enum ReplayStepKind : int { kReplayDeal, kReplayBid, kReplayPlay, kReplayFault };
struct CReplayStep {
    int m_nKind = kReplayDeal;
    int m_nSeat = -1;              // who acted; for a fault the seat at fault
    int m_nBid = -1;               // a bid step's bid
    const int* m_pCards = nullptr; // a play step's row (all -1 for a pass); a refused play's row
};
// Called after every step with the deal as it stood before the step and as it stands after it.
using ReplayVisit = std::function<void(const CReplayStep& step, const CDeal& before, const CDeal& after)>;
// Replays the game of a record whose numbers lie in their ranges. False, with the reason, when it does
// not hold together: a bid or play out of turn, a card the seat does not hold, a play the rules refuse, a
// game that stops without an end, or counters and scores that differ from the replay.
bool ReplayRecord(const CGameRecord& record, const ReplayVisit& visit, std::string& why);

// `text` as the body of a JSON string: quotes, backslashes and control characters escaped, valid UTF-8
// kept, and any byte that is not valid UTF-8 written as the code point of the same value.
std::string JsonEscape(const std::string& text);

// Seats and cards as records and their readers name them: "West", "3♣", "BJ", "#60" for no card.
const char* SeatName(int seat);
std::string CardName(int code);
std::string CardsText(const int* row);
std::string CardsText(const std::vector<int>& cards);
// The meaning of a validation code 1..6.
const char* ValidationMeaning(int code);
