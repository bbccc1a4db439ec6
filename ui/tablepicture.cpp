// The drawn table: card places, shared by drawing and clicking, and the composition of the whole table.
#include "ui/tablepicture.h"
#include "ui/cardfaces.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kPickShift = 10;  // a picked card moves this far toward the middle
constexpr int kColumnStep = 32; // West and East fan downwards
constexpr int kRowStep = 30;    // South fans to the right
constexpr int kLeftoverY = 5;
constexpr int kLeftoverX[3] = {396, 468, 540};

struct Counter {
    const char* label;
    int x;
    int y; // the value stands 20 pixels below its label
};

// An engine's reply may name codes outside the pack; they have no face and are not drawn.
void DrawCard(QPainter& painter, int code, CCardPlace place) {
    if (code >= 0 && code < kPackSize)
        painter.drawImage(place.x, place.y, Faces().Face(code));
}

} // namespace

const CCardFaces& Faces() {
    static const CCardFaces faces;
    return faces;
}

CCardPlace HandCardPlace(int seat, int slot, bool picked) {
    const int shift = picked ? kPickShift : 0;
    switch (seat) {
    case 0:
        return {shift, kColumnStep * slot};
    case 1:
        return {250 + kRowStep * slot, 574 - shift};
    default:
        return {937 - shift, kColumnStep * slot};
    }
}

int HandSlotAt(int seat, const int* hand, const int* picked, int x, int y) {
    for (int slot = kMaxCards - 1; slot >= 0; --slot) {
        if (hand[slot] < 0 || hand[slot] >= kPackSize)
            continue;
        const CCardPlace place = HandCardPlace(seat, slot, picked[slot] != 0);
        if (x >= place.x && x < place.x + CCardFaces::kWidth && y >= place.y && y < place.y + CCardFaces::kHeight)
            return slot;
    }
    return -1;
}

CCardPlace PlayCardPlace(int seat, int slot) {
    switch (seat) {
    case 0:
        return {100, kColumnStep * slot};
    case 1:
        return {200 + kRowStep * slot, 450};
    default:
        return {837, kColumnStep * slot};
    }
}

void PaintTable(QImage& image, const CTablePicture& picture, const QFont& font) {
    if (image.size() != QSize(kTableWidth, kTableHeight))
        image = QImage(kTableWidth, kTableHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawImage(0, 0, Faces().Background()); // its bottom 40 rows fall outside the table
    for (int i = 0; i < kMaxCards; ++i)
        for (int s = 0; s < 3; ++s) {
            DrawCard(painter, picture.aHand[s][i], HandCardPlace(s, i, picture.aPicked[s][i] != 0));
            DrawCard(painter, picture.aPlay[s][i], PlayCardPlace(s, i));
        }
    if (picture.bLeftover)
        for (int k = 0; k < 3; ++k)
            DrawCard(painter, picture.aLeftover[k], {kLeftoverX[k], kLeftoverY});

    const Counter counters[] = {{"叫牌分数", 400, 280}, {"选手分数", 520, 280},   {"炸弹数", 400, 330},
                                {"火箭数", 520, 330},   {"地主被春天", 400, 380}, {"农民被春天", 520, 380}};
    painter.setPen(Qt::black);
    painter.setFont(font);
    for (int k = 0; k < 6; ++k) {
        if (k == 1 && !picture.bScoreCounter)
            continue;
        const Counter& c = counters[k];
        painter.drawText(QRect(c.x, c.y, 120, 20), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(c.label));
        painter.drawText(QRect(c.x, c.y + 20, 120, 20), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(picture.aCounters[k]));
    }
}
