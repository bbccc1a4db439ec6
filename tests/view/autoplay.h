// Bids and plays chosen by the sample engine's rules of thumb, so scripted test games can be played out
// with legal cards to their end.
#pragma once

// The sample engine's bid for `hand` when the highest bid so far is `highBid` (-1 for none).
int AutoBid(const int* hand, int highBid);
// The sample engine's play for `hand` against the play to beat (type -1 when it leads freely), written
// into `play` (21 slots, all -1 for a pass).
void AutoPlay(const int* hand, int lastType, int lastCount, int lastKey, bool lastByPartner,
              int opponentFewest, int partnerCards, int* play);
