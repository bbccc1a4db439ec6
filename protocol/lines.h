// The lines of the engine protocol, byte for byte, in both directions: the lines the referee sends and the
// answers an engine gives, each built and read here and nowhere else. The console, the unattended table,
// the seat client and the engines all speak through this. Standard library only.
#pragma once

#include "rules/dealrules.h"

#include <string>

inline constexpr char kLineHandshake[] = "KARVELONVER 1.0\n";
inline constexpr char kLineBidWhat[] = "BID WHAT\n";
inline constexpr char kLinePlayWhat[] = "PLAY WHAT\n";
inline constexpr char kLineGameOver[] = "GAME OVER\n";
inline constexpr char kLineExit[] = "Exit\n";
inline constexpr char kFormatInfo[] = "INFO %d,%d,%d,%d,%d,%d\n";
inline constexpr char kFormatDeal[] = "DEAL %c%s";
inline constexpr char kFormatBid[] = "BID %c%d\n";
inline constexpr char kFormatLeftover[] = "LEFTOVER %c%d,%d,%d\n";
inline constexpr char kFormatPlay[] = "PLAY %c%s";
inline constexpr char kFormatPlayNone[] = "PLAY %c-1\n";
// The pass relay: the X is replaced by the passing seat's letter.
inline constexpr char kLinePass[] = "PLAY X-1\n";
inline constexpr int kPassLetterAt = 5;
// What an engine answers a line that asks nothing.
inline constexpr char kLineAck[] = "OK\n";

// Replies: the bid digit stands at index 5 ("BID B2\n"); the codes of a play from index 6 on
// ("PLAY B12,13,14\n").
inline constexpr int kBidDigitAt = 5;
inline constexpr int kPlayCodesAt = 6;
inline constexpr int kBidReplyBytes = 10;
inline constexpr int kPlayReplyBytes = 128;
// Bytes one acknowledgement read takes.
inline constexpr int kAckBytes = 20;

// How long an engine has for every answer, acknowledgements included.
inline constexpr int kAnswerTimeoutMs = 15000;

// The match values the INFO line reports, as the options dialog offers them.
inline constexpr int kDefaultRound = 1;
inline constexpr int kDefaultTotalRounds = 4;
inline constexpr int kDefaultTotalGames = 9;
inline constexpr int kDefaultAdvance = 9;
inline constexpr int kDefaultTopScore = 3150;
inline constexpr int kInfoValues = 6;

// Buffer sizes of the lines the referee builds.
inline constexpr int kLeftoverLineBytes = 20;
inline constexpr int kInfoLineBytes = 80; // room for six 32-bit values, so no INFO line is ever cut
inline constexpr int kPlayLineBytes = 150;
inline constexpr int kDealLineBytes = 150;
inline constexpr int kBidLineBytes = 10;
inline constexpr int kPassLineBytes = 10;

// The letter of a seat in engine lines: A West, B South, C East.
inline char SeatLetter(int seat) { return static_cast<char>('A' + seat); }
// The seat of a letter; -1 for anything but A, B and C.
inline int SeatOfLetter(char letter) { return letter >= 'A' && letter < 'A' + kSeats ? letter - 'A' : -1; }

// ---- The referee's lines ---------------------------------------------------------------------------------

// Each builder clears `line` (of `size` bytes) and formats its line into it.
void FormatInfoLine(char* line, int size, int round, int totalRounds, int game, int totalGames, int advance,
                    int topScore);
// The first 17 slots of a hand row.
void FormatDealLine(char* line, int size, const int* cards, int seat);
// The first `count` slots of a play row; no cards make "PLAY X-1\n".
void FormatPlayLine(char* line, int size, const int* cards, int count, int seat);
void FormatLeftoverLine(char* line, int size, int seat, const int* cards);
void FormatBidLine(char* line, int size, int seat, int bid);
// `line` holds at least kPassLineBytes.
void FormatPassLine(int seat, char* line);

// A line from the referee as an engine reads it.
enum RefereeLineKind : int {
    kHeardOther,     // a line this protocol does not know: only acknowledged
    kHeardHandshake, // the version line
    kHeardInfo,      // m_aInfo: round, total rounds, deal, total deals, advance, top score
    kHeardDeal,      // m_nSeat, the engine's own; m_aCards its cards
    kHeardBid,       // m_nSeat's bid m_nBid (-1 when it is no bid 0..3)
    kHeardBidWhat,   // the engine's turn to bid
    kHeardLeftover,  // m_nSeat is the declarer and takes m_aCards, the leftover cards
    kHeardPlay,      // m_nSeat played m_aCards; all -1 for a pass
    kHeardPlayWhat,  // the engine's turn to play
    kHeardGameOver,  // the deal is over and scored
    kHeardExit,      // the conversation is over: no answer
};
struct CRefereeLine {
    int m_nKind = kHeardOther;
    int m_nSeat = -1; // -1 when the line names no seat A, B or C
    int m_nBid = -1;
    int m_aCards[kRowSlots]; // the codes as written, -1 after them; a field that is no number is left out
    int m_aInfo[kInfoValues] = {};
};
// Reads a line from the referee, with or without its line end.
CRefereeLine ReadRefereeLine(const std::string& line);

// ---- The engine's answers --------------------------------------------------------------------------------

// An engine's bid answer, "BID B2\n", and its play answer: "PLAY B12,13,14\n", "PLAY B-1\n" for no cards.
std::string FormatBidReply(int seat, int bid);
std::string FormatPlayReply(int seat, const int* cards, int count);

// A play reply into a 21-slot row: the fields from index 6 on, split at ",", each a signed decimal number
// (white space skipped, no digits give 0), at most 21 stored, slots after the last value kept; a first
// value of -1 makes the whole row a pass. False when either argument is null.
bool ParsePlayReply(const char* text, int* row);
// A bid reply in a zero-filled buffer of at least kBidReplyBytes: the byte at index 5 minus "0";
// anything outside 0..3 is no bid.
int ParseBidReply(const char* text);

class CSeatView;
// Tells an engine's seat view what a line from the referee says: its deal, the bids and plays relayed, the
// hand-over, and the turn when it is asked. Returns the line's kind; the engine answers the questions.
int HearLine(CSeatView& view, const CRefereeLine& heard);
