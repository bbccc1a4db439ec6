// The pictures of the card table: the 54 card faces, the table background and the application icon.
//
// All of them are drawn by our own code once, when the object is made, and then handed out by reference,
// so the table only copies finished images. Drawing text needs a QGuiApplication to exist first.
#pragma once

#include "rules/rules.h"

#include <QIcon>
#include <QImage>

class CCardFaces {
public:
    // A card face, in pixels.
    static constexpr int kWidth = 71;
    static constexpr int kHeight = 96;
    // The top-left corner of a face that stays visible in a fanned hand: South's cards lie 30 px apart,
    // West's and East's 32 px, so the rank and a small suit sign must fit in it.
    static constexpr int kIndexWidth = 30;
    static constexpr int kIndexHeight = 32;
    // The table background.
    static constexpr int kTableWidth = 1024;
    static constexpr int kTableHeight = 768;

    CCardFaces();

    // The face of card code 0..53; rank = code / 4, suit = code % 4 (clubs, diamonds, hearts, spades),
    // 52 the black joker, 53 the red joker.
    const QImage& Face(int code) const;
    const QImage& Background() const { return m_imgBackground; }
    QIcon AppIcon() const { return m_hIcon; }

private:
    QImage m_aFaces[kPackSize];
    QImage m_imgBackground;
    QIcon m_hIcon;
};
