// The drawn card faces, background and icon, checked pixel by pixel.
#include "ui/cardfaces.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const CCardFaces& TheFaces() {
    static const CCardFaces faces; // drawing all 54 once is enough for every test
    return faces;
}

bool IsRedCard(int code) {
    return code == kRedJoker || (code < kBlackJoker && (code % 4 == 1 || code % 4 == 2));
}

// What stays visible of a card in both fans: the top-left corner.
QImage IndexStrip(int code) {
    return TheFaces().Face(code).copy(0, 0, CCardFaces::kIndexWidth, CCardFaces::kIndexHeight);
}

int CountPixels(const QImage& image, bool (*test)(QRgb)) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

bool IsRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool IsBlackInk(QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; }
bool IsOpaqueWhite(QRgb p) { return qAlpha(p) == 255 && qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }
bool IsGreen(QRgb p) { return qAlpha(p) > 0 && qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 20; }

TEST(CardFaces, EveryFaceIsCardSizedAndOpaque) {
    for (int code = 0; code < kPackSize; ++code) {
        const QImage& face = TheFaces().Face(code);
        ASSERT_EQ(face.size(), QSize(CCardFaces::kWidth, CCardFaces::kHeight)) << "code " << code;
        EXPECT_EQ(CountPixels(face, [](QRgb p) { return qAlpha(p) != 255; }), 0) << "code " << code;
    }
}

// A fanned hand shows only this corner of every card but the last, so no two cards may share it. A few
// stray pixels would not let a person tell them apart: the strips must differ in a real shape.
TEST(CardFaces, IndexStripsTellEveryTwoCardsApart) {
    constexpr int kMinDifferentPixels = 20;
    QImage strips[kPackSize];
    for (int code = 0; code < kPackSize; ++code)
        strips[code] = IndexStrip(code);
    for (int a = 0; a < kPackSize; ++a)
        for (int b = a + 1; b < kPackSize; ++b) {
            int different = 0;
            for (int y = 0; y < CCardFaces::kIndexHeight; ++y)
                for (int x = 0; x < CCardFaces::kIndexWidth; ++x)
                    different += strips[a].pixel(x, y) != strips[b].pixel(x, y) ? 1 : 0;
            EXPECT_GE(different, kMinDifferentPixels) << "codes " << a << " and " << b;
        }
}

TEST(CardFaces, IndexInkFollowsTheSuitColour) {
    for (int code = 0; code < kPackSize; ++code) {
        // Inside the border, so the frame's dark grey and the green corner never count.
        const QImage inside =
            IndexStrip(code).copy(3, 3, CCardFaces::kIndexWidth - 3, CCardFaces::kIndexHeight - 3);
        const int red = CountPixels(inside, IsRed);
        const int black = CountPixels(inside, IsBlackInk);
        if (IsRedCard(code)) {
            EXPECT_GE(red, 40) << "code " << code;
            EXPECT_EQ(black, 0) << "code " << code;
        } else {
            EXPECT_EQ(red, 0) << "code " << code;
            EXPECT_GE(black, 40) << "code " << code;
        }
    }
}

TEST(CardFaces, BackgroundIsOneFlatTableGreen) {
    const QImage& table = TheFaces().Background();
    ASSERT_EQ(table.size(), QSize(1024, 768));
    EXPECT_EQ(CountPixels(table, [](QRgb p) { return p != qRgb(102, 204, 153); }), 0);
}

TEST(CardFaces, IconHasThreeDrawnSizes) {
    const QIcon icon = TheFaces().AppIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32, 48}) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(sizes.contains(QSize(side, side)));
        const QImage image = icon.pixmap(side).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        // Not blank: the white of a card and the green of the table are both there.
        EXPECT_GT(CountPixels(image, IsOpaqueWhite), 0);
        EXPECT_GT(CountPixels(image, IsGreen), 0);
    }
}

// Every face as a grid, then fanned the way the table fans the hands: South's row 30 px apart and the
// West and East columns 32 px apart; the icon beside them. The sheet is for looking at; KARVELON_FACE_SHEET
// names where it goes, otherwise it lands in the test's temporary folder.
TEST(CardFaces, WritesAFaceSheet) {
    constexpr int kGap = 8;
    constexpr int kGridColumns = 14;
    constexpr int kRowFan = 30;
    constexpr int kColumnFan = 32;
    constexpr int kPerRowFan = kPackSize / 2;
    constexpr int kColumnFans = 6;
    constexpr int kPerColumnFan = kPackSize / kColumnFans;
    const int cellW = CCardFaces::kWidth + kGap;
    const int cellH = CCardFaces::kHeight + kGap;
    const int gridH = kGap + 4 * cellH;
    const int rowFansH = 2 * cellH;
    const int columnFanH = (kPerColumnFan - 1) * kColumnFan + CCardFaces::kHeight + kGap;
    QImage sheet(kGap + kGridColumns * cellW, gridH + rowFansH + columnFanH, QImage::Format_RGB32);
    sheet.fill(TheFaces().Background().pixel(0, 0));

    QPainter painter(&sheet);
    for (int code = 0; code < kPackSize; ++code) {
        const int column = code < kBlackJoker ? CardRank(code) : kGridColumns - 1;
        const int row = code < kBlackJoker ? code % 4 : code - kBlackJoker;
        painter.drawImage(kGap + column * cellW, kGap + row * cellH, TheFaces().Face(code));
    }
    for (int code = 0; code < kPackSize; ++code)
        painter.drawImage(kGap + (code % kPerRowFan) * kRowFan, gridH + (code / kPerRowFan) * cellH,
                          TheFaces().Face(code));
    for (int code = 0; code < kPackSize; ++code)
        painter.drawImage(kGap + (code / kPerColumnFan) * (cellW + kGap),
                          gridH + rowFansH + (code % kPerColumnFan) * kColumnFan, TheFaces().Face(code));
    int iconX = kGap + kColumnFans * (cellW + kGap);
    for (int side : {48, 32, 16}) {
        painter.drawPixmap(iconX, gridH + rowFansH, TheFaces().AppIcon().pixmap(side));
        iconX += side + kGap;
    }
    painter.end();

    const QByteArray named = qgetenv("KARVELON_FACE_SHEET");
    const QString path = named.isEmpty() ? QString::fromStdString(::testing::TempDir()) + "card-faces.png"
                                         : QString::fromLocal8Bit(named);
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    std::printf("face sheet: %s\n", qPrintable(path));
}

} // namespace
