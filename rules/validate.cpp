// The validation of a play against the rules, the hand and the play to beat, and the bookkeeping of the
// play to beat.
#include "rules/dealrules.h"

namespace {

// Every card of the play is in the hand, each copy of a repeated code needing its own card: a pair made
// of one card is not in the hand.
bool HandHoldsPlay(const int* hand, const int* play) {
    int left[kRowSlots];
    for (int i = 0; i < kRowSlots; ++i)
        left[i] = hand[i];
    for (int i = 0; i < kRowSlots && play[i] >= 0; ++i) {
        int j = 0;
        while (j < kRowSlots && left[j] != play[i])
            ++j;
        if (j == kRowSlots)
            return false;
        left[j] = kEmpty;
    }
    return true;
}

} // namespace

int ValidatePlay(const int* play, const int* hand, int openingFlag, CPlayToBeat& state) {
    const bool pass = play[0] < 0;
    const int type = ClassifyHand(play);
    if (type < 0)
        return kPlayNotAHand;
    if (!pass && !HandHoldsPlay(hand, play))
        return kPlayNotInHand;
    // Nothing but a pass follows a rocket, not even a bomb.
    if (state.m_nLastType == kRocket && type != kPass)
        return kPlayTooLow;
    if (type == kRocket) {
        state.m_nRockets = 1;
        return kPlayAccepted;
    }
    // A bomb beats anything but a rocket and a bomb of equal or higher rank, whatever its card count.
    if (type == kBomb) {
        if (state.m_nLastType == kBomb && state.m_nLastKey >= KeyRank(play))
            return kPlayTooLow;
        ++state.m_nBombs;
        return kPlayAccepted;
    }
    // The opening lead is free, but must not be a pass.
    if (openingFlag == 0) {
        if (pass) {
            ++state.m_nPassCount;
            return kPlayBadPass;
        }
        return kPlayAccepted;
    }
    if (pass) {
        ++state.m_nPassCount;
        if (state.m_nPassCount == 3)
            return kPlayBadPass;
        if (state.m_nPassCount == 2)
            ResetPlayToBeat(state);
        return kPlayAccepted;
    }
    // Both other seats passed after this seat's last play: it leads freely.
    if (state.m_nPassCount == 2)
        return kPlayAccepted;
    if (type != state.m_nLastType)
        return kPlayWrongType;
    if (CountCards(play) != state.m_nLastCount)
        return kPlayWrongCount;
    return state.m_nLastKey >= KeyRank(play) ? kPlayTooLow : kPlayAccepted;
}

void RemovePlayedCards(const int* play, int* hand) {
    for (int i = 0; i < kRowSlots; ++i) {
        int j = 0;
        while (j < kRowSlots && !(hand[j] == play[i] && hand[j] != kEmpty))
            ++j;
        if (j == kRowSlots)
            return;
        hand[j] = kEmpty;
    }
}

void RecordPlayToBeat(const int* play, CPlayToBeat& state) {
    RecordPlayToBeat(play, ClassifyHand(play), state);
}

void RecordPlayToBeat(const int* play, int type, CPlayToBeat& state) {
    state.m_nLastCount = CountCards(play);
    state.m_nLastType = type;
    state.m_nLastKey = KeyRank(play);
    state.m_nPassCount = 0;
}

void ResetPlayToBeat(CPlayToBeat& state) {
    state.m_nLastType = -1;
    state.m_nLastCount = 0;
    state.m_nLastKey = -1;
}

// Two passes in a row give the last player a free lead; a third means that player passed.
int CountPass(CPlayToBeat& state) {
    if (++state.m_nPassCount == 2)
        ResetPlayToBeat(state);
    return state.m_nPassCount;
}
