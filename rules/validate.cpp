// Engine play validation: the engine's play against the rules, its hand and the play to beat.
#include "referee/karvelondlg.h"

namespace {

// Validation codes.
constexpr int kAccepted = 0;
constexpr int kNotAPlay = 1;
constexpr int kNotInHand = 2;
constexpr int kWrongType = 3;
constexpr int kWrongCount = 4;
constexpr int kTooLow = 5;
constexpr int kBadPass = 6;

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

int CKarvelonDlg::ValidateEnginePlay(int openingFlag) {
    const int* play = m_aPlay[m_nEngineSeat];
    const int* hand = m_aHand[m_nEngineSeat];
    const bool pass = play[0] < 0;

    const int type = ClassifyHand(play);
    if (type < 0)
        return kNotAPlay;
    if (!pass && !HandHoldsPlay(hand, play))
        return kNotInHand;
    // Nothing but a pass follows a rocket, not even a bomb.
    if (m_nLastType == kRocket && type != kPass)
        return kTooLow;
    if (type == kRocket) {
        m_nRockets = 1;
        return kAccepted;
    }
    // A bomb beats anything but a rocket and a bomb of equal or higher rank, whatever its card count.
    if (type == kBomb) {
        if (m_nLastType == kBomb && m_nLastKey >= KeyRank(play))
            return kTooLow;
        ++m_nBombs;
        return kAccepted;
    }
    // The opening lead is free, but must not be a pass.
    if (openingFlag == 0) {
        if (pass) {
            ++m_nPassCount;
            return kBadPass;
        }
        return kAccepted;
    }
    if (pass) {
        ++m_nPassCount;
        if (m_nPassCount == 3)
            return kBadPass;
        if (m_nPassCount == 2)
            ResetPlayToBeat();
        return kAccepted;
    }
    // Both other seats passed after the engine's last play: it leads freely.
    if (m_nPassCount == 2)
        return kAccepted;
    if (type != m_nLastType)
        return kWrongType;
    if (CountCards(play) != m_nLastCount)
        return kWrongCount;
    return m_nLastKey >= KeyRank(play) ? kTooLow : kAccepted;
}

// Removes the played cards one by one and stops at the terminator or at the first card the hand does
// not hold; a repeated code is removed once.
void CKarvelonDlg::RemoveEnginePlay() {
    const int* play = m_aPlay[m_nEngineSeat];
    int* hand = m_aHand[m_nEngineSeat];
    for (int i = 0; i < kRowSlots; ++i) {
        int j = 0;
        while (j < kRowSlots && !(hand[j] == play[i] && hand[j] != kEmpty))
            ++j;
        if (j == kRowSlots)
            return;
        hand[j] = kEmpty;
    }
}
