// The lines of the engine protocol, byte for byte: their formats, the builders of the lines the referee
// sends and the readers of the engine's replies. Shared by the console and the unattended table.
#pragma once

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

// Buffer sizes of the lines the referee builds.
inline constexpr int kLeftoverLineBytes = 20;
inline constexpr int kInfoLineBytes = 80; // room for six 32-bit values, so no INFO line is ever cut
inline constexpr int kPlayLineBytes = 150;
inline constexpr int kDealLineBytes = 150;
inline constexpr int kBidLineBytes = 10;
inline constexpr int kPassLineBytes = 10;

// The letter of a seat in engine lines: A West, B South, C East.
inline char SeatLetter(int seat) { return static_cast<char>('A' + seat); }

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

// A play reply into a 21-slot row: the fields from index 6 on, split at ",", each a signed decimal number
// (white space skipped, no digits give 0), at most 21 stored, slots after the last value kept; a first
// value of -1 makes the whole row a pass. False when either argument is null.
bool ParsePlayReply(const char* text, int* row);
// A bid reply in a zero-filled buffer of at least kBidReplyBytes: the byte at index 5 minus "0";
// anything outside 0..3 is no bid.
int ParseBidReply(const char* text);
