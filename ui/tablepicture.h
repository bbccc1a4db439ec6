// The drawn table, shared by every window that shows one: where each card lies, and the composition of
// the whole table from what it shows.
#pragma once

#include "rules/rules.h"

#include <QRect>
#include <QString>

class CCardFaces;
class QFont;
class QImage;

// The card faces, background and icon, drawn once on first use.
const CCardFaces& Faces();

inline constexpr int kTableWidth = 1024;
inline constexpr int kTableHeight = 728;

// Where a card of the table lies: the top-left corner of slot `slot` of a seat's hand or play, with the
// hand's card moved 10 pixels toward the middle when picked. Drawing and clicking both go by it.
struct CCardPlace {
    int x;
    int y;
};
CCardPlace HandCardPlace(int seat, int slot, bool picked);
CCardPlace PlayCardPlace(int seat, int slot);
// The slot of the card of `seat`'s hand that a click at (x, y) falls on, as the hand is drawn: each card
// where HandCardPlace puts it (`picked` holds the 20 pick flags), a later card over an earlier one, so
// the last card shows its whole face and the others the strip the next one leaves. -1 for none.
int HandSlotAt(int seat, const int* hand, const int* picked, int x, int y);

// Who sits where: a plate beside each hand with the seat's name, lit for the seat to act, with a red tag
// after the name (the declarer's) and a second line (the engine's name). No plate while the name is empty.
struct CSeatPlate {
    QString strName;
    QString strTag;
    QString strNote;
    bool bLit = false;
};
// The area a seat's plate lies in, clear of the cards, the seat buttons and the middle of the table.
QRect SeatPlateRect(int seat);

// Everything the drawn table shows. The console's window fills it from the match state; a viewer of
// recorded games fills it from a record. Empty slots are -1.
struct CTablePicture {
    int aHand[kSeats][kRowSlots];
    int aPlay[kSeats][kRowSlots];
    int aPicked[kSeats][kMaxCards] = {};
    bool bLeftover = false; // the leftover cards are on show (the play phase)
    int aLeftover[kLeftoverCards] = {-1, -1, -1};
    // 叫牌分数, 选手分数, 炸弹数, 火箭数, 地主被春天, 农民被春天
    int aCounters[6] = {};
    // 选手分数 is the score of the console's one engine; a table of three engines shows each seat's own.
    bool bScoreCounter = true;
    CSeatPlate aPlates[kSeats];
};

// Composes the whole 1024 x 728 table into `image`: the background, the hands (a picked card moved toward
// the middle), the plays, the leftover cards, the six counters in `font` and the seat plates.
void PaintTable(QImage& image, const CTablePicture& picture, const QFont& font);
