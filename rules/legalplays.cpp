// The legal plays of a hand: built type by type from the hand's cards per rank, so only plays of the type
// that may follow are built at all. Plays whose main part and wings can be read in more than one way (the
// wings of a triple run, the two cards with a four) are named by the classifier, and kept only when it
// names them as built, which also lists each once.
#include "rules/deal.h"

#include <algorithm>

namespace {

// The main part of each type made of consecutive ranks: cards per rank, shortest and longest run, and
// the highest rank it may reach.
struct CRunShape {
    int nType;
    int nWidth;
    int nMinLength;
    int nMaxLength;
    int nTopRank;
};

constexpr CRunShape kRunShapes[] = {
    {kSingle, 1, 1, 1, kJokerRank},
    {kPair, 2, 1, 1, kTwoRank},
    {kTriple, 3, 1, 1, kTwoRank},
    {kStraight, 1, kMinStraight, 12, kAceRank},
    {kPairRun, 2, kMinPairRun, 10, kAceRank},
    {kTripleRun, 3, kMinTripleRun, 6, kTwoRank},
};

class CLister {
public:
    CLister(const int* hand, CPlayList& out) : m_out(out) {
        for (int i = 0; i < kRowSlots; ++i) {
            const int card = hand[i];
            if (card < 0 || card >= kPackSize)
                continue;
            const int r = CardRank(card);
            if (m_aCount[r] < 4)
                m_aCode[r][m_aCount[r]++] = card;
        }
        for (int r = 0; r < kRanks; ++r)
            std::sort(m_aCode[r], m_aCode[r] + m_aCount[r]);
    }

    void Pass() { m_out.Add(nullptr, 0, kPass); }

    void Rocket() {
        if (m_aCount[kJokerRank] == 2) {
            m_aTake[kJokerRank] = 2;
            Emit(kRocket);
            m_aTake[kJokerRank] = 0;
        }
    }

    void Bombs(int aboveKey) {
        for (int r = aboveKey + 1; r <= kTwoRank; ++r)
            if (m_aCount[r] == 4) {
                m_aTake[r] = 4;
                Emit(kBomb);
                m_aTake[r] = 0;
            }
    }

    // Plays of `type` other than rocket and bomb whose key is above `aboveKey`; `cards` 0 for any size.
    void Plays(int type, int cards, int aboveKey) {
        for (const CRunShape& shape : kRunShapes)
            if (shape.nType == type) {
                int low = shape.nMinLength, high = shape.nMaxLength;
                if (cards > 0) {
                    low = high = cards / shape.nWidth;
                    if (cards % shape.nWidth != 0 || low < shape.nMinLength || low > shape.nMaxLength)
                        return;
                }
                Runs(shape, low, high, aboveKey);
                return;
            }
        switch (type) {
        case kTripleWithOne:
        case kTripleWithPair:
            if (cards == 0 || cards == (type == kTripleWithOne ? 4 : 5))
                TripleWith(type, type == kTripleWithOne ? 1 : 2, aboveKey);
            return;
        case kTripleRunSingleWings:
        case kTripleRunPairWings: {
            const int perRank = type == kTripleRunSingleWings ? 4 : 5;
            if (cards % perRank != 0)
                return;
            const int low = cards > 0 ? cards / perRank : kMinTripleRun;
            const int high = cards > 0 ? cards / perRank : kMaxCards / perRank;
            for (int length = low; length <= high; ++length)
                WingedRuns(type, length, perRank - 3, aboveKey);
            return;
        }
        case kFourWithTwoSingles:
        case kFourWithTwoPairs:
            if (cards == 0 || cards == (type == kFourWithTwoSingles ? 6 : 8))
                FourWith(type, aboveKey);
            return;
        default:
            return;
        }
    }

private:
    void Runs(const CRunShape& shape, int minLength, int maxLength, int aboveKey) {
        for (int length = minLength; length <= maxLength; ++length)
            for (int low = aboveKey + 1; low + length - 1 <= shape.nTopRank; ++low) {
                bool held = true;
                for (int r = low; held && r < low + length; ++r)
                    held = m_aCount[r] >= shape.nWidth;
                if (!held)
                    continue;
                for (int r = low; r < low + length; ++r)
                    m_aTake[r] = shape.nWidth;
                Emit(shape.nType);
                for (int r = low; r < low + length; ++r)
                    m_aTake[r] = 0;
            }
    }

    void TripleWith(int type, int width, int aboveKey) {
        for (int r = aboveKey + 1; r <= kTwoRank; ++r) {
            if (m_aCount[r] < 3)
                continue;
            m_aTake[r] = 3;
            for (int s = 0; s < kRanks; ++s)
                if (s != r && m_aCount[s] >= width) {
                    m_aTake[s] = width;
                    Emit(type);
                    m_aTake[s] = 0;
                }
            m_aTake[r] = 0;
        }
    }

    void WingedRuns(int type, int length, int width, int aboveKey) {
        for (int low = aboveKey + 1; low + length - 1 <= kTwoRank; ++low) {
            bool held = true;
            for (int r = low; held && r < low + length; ++r)
                held = m_aCount[r] >= 3;
            if (!held)
                continue;
            for (int r = low; r < low + length; ++r)
                m_aTake[r] = 3;
            Wings(0, length, width, low, low + length, type, low);
            for (int r = low; r < low + length; ++r)
                m_aTake[r] = 0;
        }
    }

    void FourWith(int type, int aboveKey) {
        for (int r = aboveKey + 1; r <= kTwoRank; ++r) {
            if (m_aCount[r] != 4)
                continue;
            m_aTake[r] = 4;
            Wings(0, 2, type == kFourWithTwoSingles ? 1 : 2, r, r + 1, type, r);
            m_aTake[r] = 0;
        }
    }

    // Adds `left` wings of `width` cards each from rank `rank` up, never from the main part's ranks
    // [mainLow, mainEnd), and emits each whole play the classifier names `type` with key `key`.
    void Wings(int rank, int left, int width, int mainLow, int mainEnd, int type, int key) {
        if (left == 0) {
            EmitAs(type, key);
            return;
        }
        for (int r = rank; r < kRanks; ++r) {
            if (r >= mainLow && r < mainEnd)
                continue;
            const int most = std::min(m_aCount[r] / width, left);
            for (int k = 1; k <= most; ++k) {
                m_aTake[r] = k * width;
                Wings(r + 1, left - k, width, mainLow, mainEnd, type, key);
            }
            m_aTake[r] = 0;
        }
    }

    // The play being built, highest code first: each rank's lowest codes.
    int Build(int* cards) const {
        int n = 0;
        for (int r = kRanks - 1; r >= 0; --r)
            for (int i = m_aTake[r] - 1; i >= 0; --i)
                cards[n++] = m_aCode[r][i];
        return n;
    }

    void Emit(int type) {
        int cards[kRowSlots];
        const int n = Build(cards);
        m_out.Add(cards, n, type);
    }

    void EmitAs(int type, int key) {
        int row[kRowSlots];
        const int n = Build(row);
        if (n > kMaxCards)
            return;
        std::fill(row + n, row + kRowSlots, kEmpty);
        if (ClassifyHand(row) == type && KeyRank(row) == key)
            m_out.Add(row, n, type);
    }

    CPlayList& m_out;
    int m_aCount[kRanks] = {};
    int m_aCode[kRanks][4] = {};
    int m_aTake[kRanks] = {}; // cards of each rank in the play being built
};

} // namespace

void CPlayList::Row(int i, int* row) const {
    const int n = Size(i);
    std::copy(Cards(i), Cards(i) + n, row);
    std::fill(row + n, row + kRowSlots, kEmpty);
}

bool CPlayList::Add(const int* cards, int size, int type) {
    if (m_nCount == kMaxPlays || m_aStart[m_nCount] + size > kMaxListedCards)
        return false;
    std::copy(cards, cards + size, m_aCards + m_aStart[m_nCount]);
    m_aType[m_nCount] = type;
    m_aStart[m_nCount + 1] = m_aStart[m_nCount] + size;
    ++m_nCount;
    return true;
}

// The same decisions as ValidatePlay, in its order: nothing but a pass follows a rocket; a rocket follows
// anything else; a bomb anything but a bomb of equal or higher rank; any play leads freely at the opening
// lead and after two passes; otherwise only the same type and size with a higher key. A pass is allowed
// except at the opening lead and as the third in a row.
int ListLegalPlays(const int* hand, const CPlayToBeat& toBeat, int openingFlag, CPlayList& out) {
    out.Clear();
    CLister lister(hand, out);
    if (openingFlag != 0 && toBeat.m_nPassCount != 2)
        lister.Pass();
    if (toBeat.m_nLastType == kRocket)
        return out.Count();
    lister.Rocket();
    lister.Bombs(toBeat.m_nLastType == kBomb ? toBeat.m_nLastKey : -1);
    const bool free = openingFlag == 0 || toBeat.m_nPassCount == 2;
    for (int type = kSingle; type <= kFourWithTwoPairs; ++type) {
        if (free)
            lister.Plays(type, 0, -1);
        else if (type == toBeat.m_nLastType)
            lister.Plays(type, toBeat.m_nLastCount, toBeat.m_nLastKey);
    }
    return out.Count();
}
