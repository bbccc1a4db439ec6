// The card faces, the table background and the icon, drawn with QPainter.
//
// Suit signs and the joker star are vector paths, and the rank labels are font outlines scaled to a
// fixed cap height, so the faces look the same whatever fonts the machine has.
#include "ui/cardfaces.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

constexpr QRgb kTableGreen = qRgb(102, 204, 153);
constexpr QRgb kCardWhite = qRgb(255, 255, 255);
constexpr QRgb kCardBorder = qRgb(64, 64, 64);
constexpr QRgb kInkBlack = qRgb(0, 0, 0);
constexpr QRgb kInkRed = qRgb(204, 0, 0);
constexpr QRgb kCourtFill = qRgb(255, 244, 204);
constexpr qreal kCornerRadius = 4;

const char* const kRankLabels[] = {"3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2"};
constexpr int kFirstCourtRank = kAceRank - 3; // J, Q, K

// The index in the top-left corner: the rank label above a small sign, both centred on one column.
// It has to fit the 30 x 32 corner that a fanned hand leaves visible.
constexpr QRectF kIndexLabelBox(3, 2.5, 22, 14.5);
constexpr qreal kIndexCapHeight = 13;
constexpr QRectF kIndexSignBox(7.5, 18, 13, 12.5);

// The large picture keeps below the corner strip and clear of the upside-down index at the bottom right.
constexpr QRectF kCentreBox(19.5, 33, 32, 32);
constexpr QRectF kAceBox(17.5, 33, 36, 32);

enum Suit : int { kClubs, kDiamonds, kHearts, kSpades };

// Each sign is drawn in a unit box; FitPath places it in the box it is painted in.
QPainterPath HeartPath() {
    QPainterPath path;
    path.moveTo(0.5, 0.24);
    path.cubicTo(0.42, 0.02, 0.0, 0.0, 0.0, 0.32);
    path.cubicTo(0.0, 0.6, 0.32, 0.75, 0.5, 1.0);
    path.cubicTo(0.68, 0.75, 1.0, 0.6, 1.0, 0.32);
    path.cubicTo(1.0, 0.0, 0.58, 0.02, 0.5, 0.24);
    path.closeSubpath();
    return path;
}

QPainterPath DiamondPath() {
    QPainterPath path;
    path.moveTo(0.5, 0.0);
    path.quadTo(0.66, 0.3, 0.9, 0.5);
    path.quadTo(0.66, 0.7, 0.5, 1.0);
    path.quadTo(0.34, 0.7, 0.1, 0.5);
    path.quadTo(0.34, 0.3, 0.5, 0.0);
    path.closeSubpath();
    return path;
}

// The flared foot under a spade or a club.
QPainterPath StemPath() {
    QPainterPath path;
    path.moveTo(0.45, 0.55);
    path.quadTo(0.44, 0.9, 0.2, 1.0);
    path.lineTo(0.8, 1.0);
    path.quadTo(0.56, 0.9, 0.55, 0.55);
    path.closeSubpath();
    return path;
}

QPainterPath SpadePath() {
    // A heart upside down, squeezed to leave room for the foot.
    QPainterPath body = QTransform(1, 0, 0, -0.8, 0, 0.8).map(HeartPath());
    return body.united(StemPath());
}

QPainterPath ClubPath() {
    constexpr qreal kLeaf = 0.235;
    QPainterPath path;
    path.addEllipse(QPointF(0.5, 0.25), kLeaf, kLeaf);
    QPainterPath left, right, middle;
    left.addEllipse(QPointF(0.25, 0.57), kLeaf, kLeaf);
    right.addEllipse(QPointF(0.75, 0.57), kLeaf, kLeaf);
    middle.addEllipse(QPointF(0.5, 0.5), 0.12, 0.12);
    return path.united(left).united(right).united(middle).united(StemPath());
}

QPainterPath SuitPath(int suit) {
    switch (suit) {
    case kClubs:
        return ClubPath();
    case kDiamonds:
        return DiamondPath();
    case kHearts:
        return HeartPath();
    default:
        return SpadePath();
    }
}

QPainterPath StarPath() {
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? 1.0 : 0.4;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        points << QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

// Scales a path to the largest size that fits the box, keeping its proportions, and centres it there.
QPainterPath FitPath(const QPainterPath& path, const QRectF& box) {
    const QRectF bounds = path.boundingRect();
    const qreal scale = qMin(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

// The outline of a label in bold sans, centred at the top of the box with capitals and digits capHeight
// tall. A label wider than the box ("10" in a wide font) is narrowed; one whose descender would leave
// the box (J, Q) is made smaller, so it never runs into what is drawn below.
QPainterPath LabelPath(const QString& text, const QRectF& box, qreal capHeight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(100); // outlines at a large size, scaled down below
    QPainterPath capitalH;
    capitalH.addText(0, 0, font, QStringLiteral("H"));
    QPainterPath path;
    path.addText(0, 0, font, text);

    const qreal capital = -capitalH.boundingRect().top();
    const QRectF bounds = path.boundingRect();
    if (capital <= 0 || bounds.isEmpty())
        return {}; // no font could be loaded at all
    const qreal descent = qMax<qreal>(0, bounds.bottom());
    const qreal scaleY = qMin(capHeight / capital, box.height() / (capital + descent));
    const qreal scaleX = qMin(scaleY, box.width() / bounds.width());
    QTransform transform;
    transform.translate(box.center().x(), box.top() + capital * scaleY);
    transform.scale(scaleX, scaleY);
    transform.translate(-bounds.center().x(), 0);
    return transform.map(path);
}

// The corner index, drawn at the top left and again turned by half a turn at the bottom right.
void DrawIndex(QPainter& painter, const QString& label, const QPainterPath& sign, const QColor& ink) {
    const QPainterPath labelPath = LabelPath(label, kIndexLabelBox, kIndexCapHeight);
    const QPainterPath signPath = FitPath(sign, kIndexSignBox);
    for (int turn = 0; turn < 2; ++turn) {
        painter.save();
        if (turn == 1) {
            painter.translate(CCardFaces::kWidth, CCardFaces::kHeight);
            painter.rotate(180);
        }
        painter.fillPath(labelPath, ink);
        painter.fillPath(signPath, ink);
        painter.restore();
    }
}

// A white card with a thin dark border and rounded corners on table green, so it stays opaque.
QImage BlankCard() {
    QImage image(CCardFaces::kWidth, CCardFaces::kHeight, QImage::Format_RGB32);
    image.fill(kTableGreen);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(kCardBorder), 1));
    painter.setBrush(QColor(kCardWhite));
    painter.drawRoundedRect(QRectF(0.5, 0.5, CCardFaces::kWidth - 1, CCardFaces::kHeight - 1), kCornerRadius,
                            kCornerRadius);
    return image;
}

QImage DrawSuitCard(int rank, int suit) {
    QImage image = BlankCard();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(suit == kDiamonds || suit == kHearts ? kInkRed : kInkBlack);
    const QPainterPath sign = SuitPath(suit);
    DrawIndex(painter, QString::fromLatin1(kRankLabels[rank]), sign, ink);

    if (rank >= kFirstCourtRank && rank < kAceRank) {
        // Court cards: the letter and the sign in a framed panel, so they stand apart from the pips.
        painter.setPen(QPen(ink, 1));
        painter.setBrush(QColor(kCourtFill));
        painter.drawRoundedRect(QRectF(17, 33.5, 37, 31), 3, 3);
        painter.fillPath(LabelPath(QString::fromLatin1(kRankLabels[rank]), QRectF(20, 38, 17, 22), 18), ink);
        painter.fillPath(FitPath(sign, QRectF(38, 41, 13, 14)), ink);
    } else {
        painter.fillPath(FitPath(sign, rank == kAceRank ? kAceBox : kCentreBox), ink);
    }
    return image;
}

QImage DrawJoker(const QColor& ink) {
    QImage image = BlankCard();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath star = StarPath();
    DrawIndex(painter, QStringLiteral("JK"), star, ink);
    // The word runs down the left edge, where a fanned row still shows it under the index.
    const QString word = QStringLiteral("JOKER");
    for (int i = 0; i < word.size(); ++i)
        painter.fillPath(LabelPath(word.mid(i, 1), QRectF(4.5, 37 + 10 * i, 8, 9), 7), ink);
    painter.fillPath(FitPath(star, QRectF(18, 33, 36, 32)), ink);
    return image;
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kTableGreen).darker(140));
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    painter.setPen(QPen(QColor(kCardBorder), 1));
    painter.setBrush(QColor(kCardWhite));

    if (size < 32) {
        // Too small for a fan: one upright card on whole pixels, so it stays sharp.
        const QRectF card(3.5, 1.5, 9, 13);
        painter.drawRoundedRect(card, 1.5, 1.5);
        painter.fillPath(FitPath(SpadePath(), card.adjusted(1, 2, -1, -2)), QColor(kInkBlack));
        return image;
    }

    // Two fanned cards, a red heart behind a black spade, drawn on a 48 unit grid.
    painter.scale(size / 48.0, size / 48.0);
    painter.setPen(QPen(QColor(kCardBorder), 1.5));
    const QRectF card(-11, -15, 22, 30);
    painter.save();
    painter.translate(18, 25);
    painter.rotate(-14);
    painter.drawRoundedRect(card, 3, 3);
    painter.fillPath(FitPath(HeartPath(), QRectF(-9, -13, 8, 8)), QColor(kInkRed));
    painter.restore();
    painter.translate(29, 24);
    painter.rotate(10);
    painter.drawRoundedRect(card, 3, 3);
    painter.fillPath(FitPath(SpadePath(), QRectF(-8, -10, 16, 20)), QColor(kInkBlack));
    return image;
}

} // namespace

CCardFaces::CCardFaces() {
    for (int code = 0; code < kBlackJoker; ++code)
        m_aFaces[code] = DrawSuitCard(CardRank(code), code % 4);
    m_aFaces[kBlackJoker] = DrawJoker(QColor(kInkBlack));
    m_aFaces[kRedJoker] = DrawJoker(QColor(kInkRed));

    m_imgBackground = QImage(kTableWidth, kTableHeight, QImage::Format_RGB32);
    m_imgBackground.fill(kTableGreen);

    for (int size : {16, 32, 48})
        m_hIcon.addPixmap(QPixmap::fromImage(DrawIcon(size)));
}

const QImage& CCardFaces::Face(int code) const {
    Q_ASSERT(code >= 0 && code < kPackSize);
    return m_aFaces[code];
}
