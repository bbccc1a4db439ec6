// The drawn table: card places, shared by drawing and clicking, and the composition of the whole table.
#include "ui/tablepicture.h"
#include "ui/cardfaces.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPickShift = 10;  // a picked card moves this far toward the middle
constexpr int kColumnStep = 32; // West and East fan downwards
constexpr int kRowStep = 30;    // South fans to the right
constexpr int kLeftoverY = 5;
constexpr int kLeftoverX[kLeftoverCards] = {396, 468, 540};

// The seat plates, each in its own area: beside West's and East's play columns below their seat buttons,
// under South's hand. A plate takes what its lines need, from the side of its area nearer its hand.
const QRect kPlates[kSeats] = {{180, 352, 150, 48}, {250, 678, 240, 44}, {680, 352, 150, 48}};
const QColor kPlate(0, 0, 0, 64); // a darker patch of the table, white letters on it
const QColor kLit(255, 214, 64);  // the seat to act
const QColor kTag(204, 0, 0);     // the declarer's tag
constexpr int kPlatePadding = 6;
constexpr int kPlateMinWidth = 72; // a card's width: the lit plate of the seat to act catches the eye
constexpr int kTagGap = 8;
constexpr int kTagHeight = 18;
constexpr int kNamePixels = 18;
constexpr int kNotePixels = 12;

void PaintPlate(QPainter& painter, const CSeatPlate& plate, const QRect& area, bool fromRight,
                const QFont& font) {
    if (plate.strName.isEmpty())
        return;
    QFont nameFont = font;
    nameFont.setPixelSize(kNamePixels);
    nameFont.setBold(true);
    QFont noteFont = font;
    noteFont.setPixelSize(kNotePixels);
    QFont tagFont = noteFont;
    tagFont.setBold(true);
    const QFontMetrics nameMetrics(nameFont), noteMetrics(noteFont), tagMetrics(tagFont);

    const int nameWidth = nameMetrics.horizontalAdvance(plate.strName);
    const int tagWidth = plate.strTag.isEmpty() ? 0 : tagMetrics.horizontalAdvance(plate.strTag) + 8;
    const int nameLineWidth = nameWidth + (tagWidth > 0 ? kTagGap + tagWidth : 0);
    const int noteWidth = plate.strNote.isEmpty() ? 0 : noteMetrics.horizontalAdvance(plate.strNote);
    QRect box = area;
    box.setWidth(
        std::clamp(std::max(nameLineWidth, noteWidth) + 2 * kPlatePadding, kPlateMinWidth, area.width()));
    if (plate.strNote.isEmpty())
        box.setHeight(nameMetrics.height() + 4);
    if (fromRight)
        box.moveRight(area.right());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate.bLit ? kLit : kPlate);
    painter.drawRoundedRect(box, 6, 6);
    const QColor ink = plate.bLit ? Qt::black : Qt::white;
    const QRect inside = box.adjusted(kPlatePadding, 2, -kPlatePadding, -2);
    const QRect nameLine(inside.left(), inside.top(), inside.width(), nameMetrics.height());
    painter.setFont(nameFont);
    painter.setPen(ink);
    painter.drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter, plate.strName);
    if (tagWidth > 0) {
        const QRect tag(nameLine.left() + nameWidth + kTagGap, nameLine.center().y() - kTagHeight / 2,
                        tagWidth, kTagHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kTag);
        painter.drawRoundedRect(tag, 4, 4);
        painter.setFont(tagFont);
        painter.setPen(Qt::white);
        painter.drawText(tag, Qt::AlignCenter, plate.strTag);
    }
    if (noteWidth > 0) {
        const QRect noteLine(inside.left(), nameLine.bottom() + 1, inside.width(),
                             inside.bottom() - nameLine.bottom());
        painter.setFont(noteFont);
        painter.setPen(ink);
        painter.drawText(noteLine, Qt::AlignLeft | Qt::AlignVCenter,
                         noteMetrics.elidedText(plate.strNote, Qt::ElideMiddle, noteLine.width()));
    }
    painter.restore();
}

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

QRect SeatPlateRect(int seat) { return kPlates[seat]; }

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
        for (int s = 0; s < kSeats; ++s) {
            DrawCard(painter, picture.aHand[s][i], HandCardPlace(s, i, picture.aPicked[s][i] != 0));
            DrawCard(painter, picture.aPlay[s][i], PlayCardPlace(s, i));
        }
    if (picture.bLeftover)
        for (int k = 0; k < kLeftoverCards; ++k)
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
    for (int s = 0; s < kSeats; ++s)
        PaintPlate(painter, picture.aPlates[s], kPlates[s], s == 2, font);
}
