// The lines of the engine protocol, byte for byte.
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
