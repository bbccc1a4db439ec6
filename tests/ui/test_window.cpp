// The main window: its menu, the seat buttons offered in each phase, picking cards with the mouse, and
// the composed table.
#include "referee/match.h"
#include "support/cards.h"
#include "ui/cardfaces.h"
#include "ui/loglist.h"
#include "ui/tablepicture.h"
#include "ui/tableview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <functional>

namespace {

TEST(Menu, EveryCommandReachesItsHandler) {
    CWorkingDir dir;
    CScriptedDlg dlg;
    int optionsShown = 0;
    dlg.onOptionsDialog = [&] { ++optionsShown; };
    QMenuBar* bar = dlg.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);

    struct Item {
        const char* popup;
        const char* text;
        std::function<void()> check;
    };
    int score = 0;
    dlg.m_nEngineSeat = 1;
    const std::vector<Item> items = {
        {"博弈模式", "训练模式", [&] { EXPECT_EQ(optionsShown, 1); }},
        {"博弈模式", "比赛模式", [&] { EXPECT_EQ(optionsShown, 2); }},
        {"牌局设定", "开始牌局", [&] { EXPECT_EQ(dlg.m_nScore, 0); }},
        {"牌局设定", "下一牌局",
         [&] { EXPECT_EQ(dlg.messages.back(), QString::fromUtf8("局数：1 \nSCORE： 0")); }},
        {"错误超时", "西家（左）叫牌超时", [&] { EXPECT_EQ(dlg.m_nScore, score += 350); }},
        {"错误超时", "南家（下）叫牌超时", [&] { EXPECT_EQ(dlg.m_nScore, score -= 700); }},
        {"错误超时", "东家（右）叫牌超时", [&] { EXPECT_EQ(dlg.m_nScore, score += 350); }},
        {"错误超时", "西家（左）出牌超时",
         [&] {
             EXPECT_EQ(dlg.messages.back(), QString::fromUtf8("玩家西超时错误"));
             score = dlg.m_nScore;
         }},
        {"错误超时", "南家（下）出牌超时", [&] { EXPECT_EQ(dlg.m_nScore, score -= 700); }},
        {"错误超时", "东家（右）出牌超时", [&] { EXPECT_EQ(dlg.m_nScore, score += 350); }},
        {"牌套数据", "随机产生", [&] { EXPECT_EQ(dlg.messages.back(), QString::fromUtf8("生成牌套成功!")); }},
        {"联系我们", nullptr, [&] {}},
    };
    std::vector<std::string> popups;
    size_t next = 0;
    for (QAction* popup : bar->actions()) {
        popups.push_back(popup->text().toStdString());
        for (QAction* action : popup->menu()->actions()) {
            ASSERT_LT(next, items.size());
            const Item& item = items[next++];
            EXPECT_EQ(popup->text().toStdString(), item.popup);
            if (item.text != nullptr) {
                EXPECT_EQ(action->text().toStdString(), item.text);
            }
            const int messages = static_cast<int>(dlg.messages.size());
            action->trigger();
            item.check();
            if (item.text == nullptr) { // the contact address does nothing
                EXPECT_EQ(dlg.messages.size(), messages);
            }
        }
    }
    EXPECT_EQ(next, items.size());
    EXPECT_EQ(popups, (std::vector<std::string>{"博弈模式", "牌局设定", "错误超时", "牌套数据", "联系我们"}));
}

// Each 错误超时 command asks first, in the words of its menu item: 取消 books nothing, 确定 books the
// penalty.
TEST(Menu, TimeoutCommandsAskFirst) {
    CScriptedDlg dlg;
    dlg.m_nEngineSeat = 1;
    QMenu* timeouts = nullptr;
    for (QAction* popup : dlg.findChild<QMenuBar*>()->actions())
        if (popup->text() == QString::fromUtf8("错误超时"))
            timeouts = popup->menu();
    ASSERT_NE(timeouts, nullptr);
    const char* const asked[] = {"记录西家叫牌超时？", "记录南家叫牌超时？", "记录东家叫牌超时？",
                                 "记录西家出牌超时？", "记录南家出牌超时？", "记录东家出牌超时？"};
    const QList<QAction*> actions = timeouts->actions();
    ASSERT_EQ(actions.size(), 6);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(asked[k]);
        const int score = dlg.m_nScore;
        dlg.questions.clear();
        dlg.answers = {IDCANCEL};
        actions[k]->trigger();
        EXPECT_EQ(dlg.questions, QStringList{QString::fromUtf8(asked[k])});
        EXPECT_EQ(dlg.m_nScore, score);
        EXPECT_TRUE(dlg.messages.isEmpty());
        dlg.answers = {IDOK};
        actions[k]->trigger();
        EXPECT_NE(dlg.m_nScore, score);
        dlg.messages.clear();
    }
}

TEST(Window, PlacedAndSizedAsTheTemplateSays) {
    CScriptedDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Karvelon 2015-04-06A版"));
    EXPECT_EQ(dlg.m_pTable->size(), QSize(1024, 728));
    EXPECT_EQ(dlg.pos(), QPoint(0, 0));
    // Dialog units at 1.5 pixels: South's 出牌 at (272, 289) is (408, 434), 58 x 22 is 87 x 33.
    EXPECT_EQ(dlg.Control(1023)->geometry(), QRect(408, 434, 87, 33));
    EXPECT_EQ(dlg.Control(IDC_LOG)->geometry(), QRect(341, 108, 323, 156));
    for (int id = IDC_BID_FIRST; id <= IDC_PASS_FIRST + 2; ++id)
        EXPECT_TRUE(dlg.Control(id)->isHidden()) << id;
    EXPECT_FALSE(dlg.m_hIcon.isNull());
}

TEST(Window, EscapeAndEnterClose) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        CScriptedDlg dlg;
        dlg.open();
        ASSERT_TRUE(dlg.isVisible());
        QTest::keyClick(&dlg, key);
        EXPECT_FALSE(dlg.isVisible()) << key;
    }
}

// The "AI PASS" labels show their whole text, broken between its words where a label is narrow.
TEST(Window, AiPassLabelsShowTheirWholeText) {
    CScriptedDlg dlg;
    for (int seat = 0; seat < kSeats; ++seat) {
        auto* label = qobject_cast<QLabel*>(dlg.Control(IDC_AIPASS_FIRST + seat));
        ASSERT_NE(label, nullptr);
        const int flags = Qt::AlignCenter | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed =
            QFontMetrics(label->font()).boundingRect(label->contentsRect(), flags, label->text());
        EXPECT_TRUE(label->contentsRect().contains(needed)) << seat;
    }
}

// The countdown's digits stand on the text background, whatever lies under them; around them the table
// shows through.
TEST(Window, CountdownDigitsOnAnOpaqueBackground) {
    CScriptedDlg dlg;
    const QColor table(0, 0, 255);
    dlg.m_imgTable.fill(table);
    dlg.SetControlText(IDC_COUNTDOWN, "15");
    dlg.ShowControl(IDC_COUNTDOWN, true);
    auto* label = qobject_cast<QLabel*>(dlg.Control(IDC_COUNTDOWN));
    const QImage shown = dlg.m_pTable->grab().toImage();
    const QRect digits = QFontMetrics(label->font())
                             .boundingRect(label->contentsRect(), Qt::AlignCenter, label->text())
                             .translated(label->pos()) &
                         label->geometry();
    const QColor background = label->palette().color(QPalette::Base);
    int backgroundPixels = 0;
    for (int y = digits.top(); y <= digits.bottom(); ++y)
        for (int x = digits.left(); x <= digits.right(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            ASSERT_NE(pixel, table) << x << "," << y;
            backgroundPixels += pixel == background;
        }
    EXPECT_GT(backgroundPixels, digits.width() * digits.height() / 3);
    EXPECT_EQ(shown.pixelColor(label->geometry().topLeft()), table);
}

// Enter presses a seat button that has the keyboard focus; after a click on a seat button that hid it,
// Enter leaves the match alone.
TEST_F(Match, EnterOnSeatButtons) {
    Start(1, "bid 0\nbid 1\n", 2);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* west1 = qobject_cast<QPushButton*>(dlg.Control(IDC_BID_FIRST + 1));
    west1->setFocus();
    QTest::keyClick(west1, Qt::Key_Return);
    EXPECT_EQ(dlg.m_nHighBid, 1);
    EXPECT_TRUE(dlg.isVisible());

    auto* east2 = qobject_cast<QPushButton*>(dlg.Control(IDC_BID_FIRST + 4 * 2 + 2));
    ASSERT_TRUE(east2->isVisible());
    QTest::mouseClick(east2, Qt::LeftButton);
    EXPECT_EQ(dlg.m_nHighBid, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.m_pEngine, nullptr);
    EXPECT_EQ(dlg.m_nHighBid, 2);
}

struct ButtonsCase {
    const char* name;
    int dealRunning;
    int playPhase;
    int bidder;
    int turn;
    int engineSeat;
    std::vector<int> shown;
};

class Buttons : public ::testing::TestWithParam<ButtonsCase> {};

TEST_P(Buttons, OfferedForThePhaseAndSeat) {
    const ButtonsCase& c = GetParam();
    CScriptedDlg dlg;
    dlg.m_bDealRunning = c.dealRunning;
    dlg.m_nEngineSeat = c.engineSeat;
    // The auction gives the turn to each bidder in turn; a bid of 3 begins the play.
    if (c.playPhase)
        dlg.m_deal.BidAs(c.bidder, kTopBid);
    dlg.m_deal.GiveTurn(c.playPhase ? c.turn : c.bidder);
    ASSERT_EQ(dlg.m_bPlayPhase, c.playPhase);
    ASSERT_EQ(dlg.m_nBidder, c.playPhase ? c.turn : c.bidder);
    dlg.UpdateButtons();
    std::vector<int> shown;
    for (int id = IDC_BID_FIRST; id <= IDC_PASS_FIRST + 2; ++id)
        if (!dlg.Control(id)->isHidden())
            shown.push_back(id);
    EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Phases, Buttons,
                         ::testing::Values(ButtonsCase{"BeforeTheFirstDeal", 0, 0, 0, 0, 1, {}},
                                           ButtonsCase{"WestBids", 1, 0, 0, 0, 1, {1010, 1011, 1012, 1013}},
                                           ButtonsCase{"EastBids", 1, 0, 2, 2, 1, {1018, 1019, 1020, 1021}},
                                           ButtonsCase{"EngineBids", 1, 0, 1, 1, 1, {}},
                                           ButtonsCase{"WestPlays", 1, 1, 0, 0, 2, {1022, 1025}},
                                           ButtonsCase{"SouthPlays", 1, 1, 0, 1, 0, {1023, 1026}},
                                           ButtonsCase{"EnginePlays", 1, 1, 0, 2, 2, {}},
                                           ButtonsCase{"DealOverInPlay", 0, 1, 0, 0, 2, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    int x;
    int y;
    int seat; // -1: no flag changes
    int slot;
};

class Clicks : public ::testing::TestWithParam<ClickCase> {};

// West holds 17 cards, South 17, East 20; West's card 1 and South's card 5 are picked, so they lie 10
// pixels toward the middle. A click goes to the card it falls on as drawn: the left button picks it, the
// right one puts it back.
TEST_P(Clicks, PickTheCardUnderTheClick) {
    const ClickCase& c = GetParam();
    CScriptedDlg dlg;
    // The pack in code order, East declaring at 3.
    int pack[kPackSize];
    for (int code = 0; code < kPackSize; ++code)
        pack[code] = code;
    dlg.m_deal.Deal(pack, 0);
    dlg.m_deal.BidAs(2, kTopBid);
    dlg.m_aPicked[0][1] = 1;
    dlg.m_aPicked[1][5] = 1;
    int before[kSeats][kMaxCards];
    std::memcpy(before, dlg.m_aPicked, sizeof before);
    QTest::mouseClick(dlg.m_pTable, c.button, {}, QPoint(c.x, c.y));
    for (int s = 0; s < kSeats; ++s)
        for (int i = 0; i < kMaxCards; ++i) {
            const int expected =
                s == c.seat && i == c.slot ? (c.button == Qt::LeftButton ? 1 : 0) : before[s][i];
            EXPECT_EQ(dlg.m_aPicked[s][i], expected) << s << " " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Clicks,
    ::testing::Values(ClickCase{"LeftWestFirstCard", Qt::LeftButton, 70, 5, 0, 0},
                      ClickCase{"LeftBeyondWest", Qt::LeftButton, 71, 5, -1, 0},
                      ClickCase{"LeftWestCoveredCardStrip", Qt::LeftButton, 0, 32 * 3 + 31, 0, 3},
                      ClickCase{"LeftWestLastCardWholeFace", Qt::LeftButton, 0, 32 * 16 + 95, 0, 16},
                      ClickCase{"LeftBelowWestLastCard", Qt::LeftButton, 0, 32 * 16 + 96, -1, 0},
                      ClickCase{"RightOnPickedWestCard", Qt::RightButton, 80, 40, 0, 1},
                      ClickCase{"RightBeyondPickedWestCard", Qt::RightButton, 81, 40, -1, 0},
                      ClickCase{"LeftSouthFirstCard", Qt::LeftButton, 250, 600, 1, 0},
                      ClickCase{"LeftLeftOfSouth", Qt::LeftButton, 249, 600, -1, 0},
                      ClickCase{"LeftSouthLastCardWholeFace", Qt::LeftButton, 250 + 30 * 16 + 70, 600, 1, 16},
                      ClickCase{"LeftRightOfSouth", Qt::LeftButton, 250 + 30 * 16 + 71, 600, -1, 0},
                      ClickCase{"RightOnPickedSouthCard", Qt::RightButton, 400, 564, 1, 5},
                      ClickCase{"RightAbovePickedSouthCard", Qt::RightButton, 400, 563, -1, 0},
                      ClickCase{"LeftEastCard", Qt::LeftButton, 937, 64, 2, 2},
                      ClickCase{"LeftBeforeEast", Qt::LeftButton, 936, 64, -1, 0},
                      ClickCase{"LeftEastLastCardWholeFace", Qt::LeftButton, 1000, 32 * 19 + 95, 2, 19},
                      ClickCase{"MiddleOfTheTable", Qt::LeftButton, 500, 300, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every pixel of every card of three full hands picks that card, whatever lies over it; every pixel of
// the table off the hands picks none. The hands are laid as the painting lays them: each card where its
// place puts it, a later card over an earlier one, a picked one moved toward the middle.
// Three hands of 20 cards no deal holds at once, so the cards are found as the window finds them, seat
// by seat, on rows of their own.
TEST(Clicks, EveryPixelOfAHandPicksTheCardShownThere) {
    int hands[kSeats][kRowSlots];
    int picks[kSeats][kMaxCards];
    for (int s = 0; s < kSeats; ++s) {
        ClearRow(hands[s]);
        for (int i = 0; i < kMaxCards; ++i) {
            hands[s][i] = kRedJoker - i;
            picks[s][i] = i == 1 || i == 6 || i == 7 || i == kMaxCards - 1;
        }
    }
    // Whose card shows at each pixel: seat * kMaxCards + slot, or -1.
    std::vector<int> shown(kTableWidth * kTableHeight, -1);
    for (int i = 0; i < kMaxCards; ++i)
        for (int s = 0; s < kSeats; ++s) {
            const CCardPlace at = HandCardPlace(s, i, picks[s][i] != 0);
            const QRect face = QRect(at.x, at.y, CCardFaces::kWidth, CCardFaces::kHeight) &
                               QRect(0, 0, kTableWidth, kTableHeight);
            for (int y = face.top(); y <= face.bottom(); ++y)
                for (int x = face.left(); x <= face.right(); ++x)
                    shown[y * kTableWidth + x] = s * kMaxCards + i;
        }
    int wrong = 0;
    for (int y = 0; y < kTableHeight; ++y)
        for (int x = 0; x < kTableWidth; ++x) {
            int picked = -1;
            for (int s = 0; s < kSeats && picked < 0; ++s) {
                const int slot = HandSlotAt(s, hands[s], picks[s], x, y);
                picked = slot < 0 ? -1 : s * kMaxCards + slot;
            }
            if (picked == shown[y * kTableWidth + x])
                continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") picks " << picked << ", shows "
                              << shown[y * kTableWidth + x];
        }
    EXPECT_EQ(wrong, 0);
}

// The composed table against the card faces: the last card of a fanned hand whole, a covered card by its
// visible strip, the picked offsets, the leftover cards in the play phase.
class Table : public Match {
public:
    const CCardFaces& faces = Faces();

    bool Shows(int code, int x, int y, int width = CCardFaces::kWidth, int height = CCardFaces::kHeight) {
        const QImage part = dlg.m_imgTable.copy(x, y, width, height);
        const QImage face = faces.Face(code).copy(0, 0, width, height).convertToFormat(part.format());
        return part == face;
    }

    // Pixels of `colour` on the seat's plate as drawn.
    int OnPlate(int seat, const QColor& colour) const {
        const QRect plate = SeatPlateRect(seat);
        int n = 0;
        for (int y = plate.top(); y <= plate.bottom(); ++y)
            for (int x = plate.left(); x <= plate.right(); ++x)
                n += dlg.m_imgTable.pixelColor(x, y) == colour;
        return n;
    }
    const QColor lit{255, 214, 64};
    const QColor tag{204, 0, 0};
};

TEST_F(Table, CardsWhereTheyBelong) {
    Start(1, "bid 2\nplay 17\n", 2);
    // Hands in hand order: West 16..0 down the left, South 33..17 along the bottom, East 50..34 on the right.
    EXPECT_TRUE(Shows(16, 0, 0, 71, 32));
    EXPECT_TRUE(Shows(0, 0, 32 * 16));
    EXPECT_TRUE(Shows(33, 250, 574, 30, 96));
    EXPECT_TRUE(Shows(17, 250 + 30 * 16, 574));
    EXPECT_TRUE(Shows(50, 937, 0, 71, 32));
    EXPECT_TRUE(Shows(34, 937, 32 * 16));

    // A picked card moves 10 pixels toward the middle.
    QTest::mouseClick(dlg.m_pTable, Qt::LeftButton, {}, QPoint(5, 32 * 16 + 5));
    QTest::mouseClick(dlg.m_pTable, Qt::LeftButton, {}, QPoint(250 + 30 * 16 + 5, 640));
    QTest::mouseClick(dlg.m_pTable, Qt::LeftButton, {}, QPoint(1000, 32 * 16 + 5));
    EXPECT_TRUE(Shows(0, 10, 32 * 16));
    EXPECT_TRUE(Shows(17, 250 + 30 * 16, 564));
    EXPECT_TRUE(Shows(34, 927, 32 * 16));
    QTest::mouseClick(dlg.m_pTable, Qt::RightButton, {}, QPoint(15, 32 * 16 + 5));
    EXPECT_TRUE(Shows(0, 0, 32 * 16));

    // The play phase: the leftover cards at the top; a play in the play row.
    Bid(0, 1);
    Bid(2, 0);
    ASSERT_EQ(dlg.m_bPlayPhase, 1);
    EXPECT_TRUE(Shows(51, 396, 5));
    EXPECT_TRUE(Shows(52, 468, 5));
    EXPECT_TRUE(Shows(53, 540, 5));
}

// When the last play ends the deal, the table shows it before the score box comes: the cards left the
// hand for the play row, no card stays picked and no seat button is offered.
TEST_F(Table, FinishedDealShownBeforeItsBox) {
    Start(1, "bid 2\nplay 17\n");
    Bid(0, 1);
    Bid(2, 0);
    dlg.m_aPicked[0][2] = 1; // West's third card is lifted
    std::vector<int> shownAtBox;
    bool eastGone = false, eastPlayed = false, westAtRest = false;
    dlg.onMessage = [&](const QString&) {
        shownAtBox = Shown();
        const QImage column =
            faces.Background().copy(937, 0, 71, 640).convertToFormat(dlg.m_imgTable.format());
        eastGone = dlg.m_imgTable.copy(937, 0, 71, 640) == column;
        eastPlayed = Shows(50, 837, 0, 71, 32) && Shows(34, 837, 32 * 16, 71, 32);
        westAtRest = Shows(14, 0, 64, 71, 32);
    };
    PlayAll(2);
    ASSERT_EQ(dlg.messages, Texts({"局数：1 \nSCORE： -800"}));
    EXPECT_EQ(shownAtBox, std::vector<int>{});
    EXPECT_TRUE(eastGone);
    EXPECT_TRUE(eastPlayed);
    EXPECT_TRUE(westAtRest);
}

// A timeout penalty shows in 选手分数 at once: the table after it is the table drawn afresh.
TEST_F(Table, PenaltiesShowAtOnce) {
    Start(1, "");
    using Handler = void (CKarvelonDlg::*)();
    for (Handler handler : {&CKarvelonDlg::OnWestBidTimeout, &CKarvelonDlg::OnSouthTimeout,
                            &CKarvelonDlg::OnEastTimeout, &CKarvelonDlg::OnWestPlayTimeout}) {
        const QImage before = dlg.m_imgTable;
        (dlg.*handler)();
        const QImage after = dlg.m_imgTable;
        dlg.DrawTable();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, dlg.m_imgTable);
    }
}

// Who is who: each seat's plate names it, the engine's seat carries the engine's program name, the seat
// to act is lit and the declarer tagged; each plate lies clear of the cards and the controls.
TEST_F(Table, SeatPlatesSayWhoIsWho) {
    Start(1, "bid 2\nplay 17\n");
    const QString engineNote = QString::fromUtf8(kTextEngineMark) + QFileInfo(CTestEngine::Path()).fileName();
    auto plates = [&] {
        std::vector<std::string> shown;
        const CTablePicture picture = dlg.TablePicture();
        for (const CSeatPlate& plate : picture.aPlates)
            shown.push_back(
                (plate.strName + "|" + plate.strTag + "|" + plate.strNote + "|" + (plate.bLit ? "lit" : ""))
                    .toStdString());
        return shown;
    };
    const std::string south = "南||" + engineNote.toStdString() + "|";
    EXPECT_EQ(plates(), (std::vector<std::string>{"西|||lit", south, "东|||"}));
    Bid(0, 0); // the engine bids 2, East is to bid
    EXPECT_EQ(plates(), (std::vector<std::string>{"西|||", south, "东|||lit"}));
    Bid(2, 0); // South declares and leads; East is to play
    EXPECT_EQ(plates(),
              (std::vector<std::string>{"西|||", "南|地主|" + engineNote.toStdString() + "|", "东|||lit"}));

    // As drawn: the lit plate in its colour, the tag in red, the engine's name on its plate only.
    const QImage& table = dlg.m_imgTable;
    EXPECT_EQ((std::vector<bool>{OnPlate(0, lit) > 0, OnPlate(1, lit) > 0, OnPlate(2, lit) > 0}),
              (std::vector<bool>{false, false, true}));
    EXPECT_EQ((std::vector<bool>{OnPlate(0, tag) > 0, OnPlate(1, tag) > 0, OnPlate(2, tag) > 0}),
              (std::vector<bool>{false, true, false}));
    CTablePicture bare = dlg.TablePicture();
    for (CSeatPlate& plate : bare.aPlates)
        plate.strNote.clear();
    QImage noNames;
    PaintTable(noNames, bare, dlg.font());
    for (int seat = 0; seat < kSeats; ++seat)
        EXPECT_EQ(table.copy(SeatPlateRect(seat)) == noNames.copy(SeatPlateRect(seat)), seat != 1) << seat;
    // The names differ, and every plate stands out from the cloth.
    const QImage background = faces.Background().convertToFormat(table.format());
    EXPECT_NE(noNames.copy(SeatPlateRect(0)).copy(0, 0, 40, 30),
              noNames.copy(SeatPlateRect(1)).copy(0, 0, 40, 30));
    for (int seat = 0; seat < kSeats; ++seat)
        EXPECT_NE(table.copy(SeatPlateRect(seat)), background.copy(SeatPlateRect(seat))) << seat;

    // Clear of every card a hand or a play can hold, of the leftover cards, the counters and the controls.
    for (int seat = 0; seat < kSeats; ++seat) {
        const QRect plate = SeatPlateRect(seat);
        for (int s = 0; s < kSeats; ++s)
            for (int i = 0; i < kMaxCards; ++i)
                for (CCardPlace at :
                     {HandCardPlace(s, i, false), HandCardPlace(s, i, true), PlayCardPlace(s, i)})
                    EXPECT_FALSE(plate.intersects(QRect(at.x, at.y, CCardFaces::kWidth, CCardFaces::kHeight)))
                        << seat << " " << s << " " << i;
        EXPECT_FALSE(plate.intersects(QRect(396, 5, 215, 96))) << seat;
        EXPECT_FALSE(plate.intersects(QRect(400, 280, 240, 140))) << seat;
        for (QWidget* control : dlg.m_pTable->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(plate.intersects(control->geometry()))
                << seat << " " << control->objectName().toStdString();
    }

    // After the match no seat is to act and no engine sits at the table.
    PlayAll(2);
    ASSERT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_EQ(plates(), (std::vector<std::string>{"西|||", "南|地主||", "东|||"}));
}

// A remote seat's pass shows as the engine's does, in red where the seat's play lay, and goes when a
// remote seat acts. While the engine is asked next, the table already shows the pass and the engine's
// seat to act.
TEST_F(Table, RemotePassShownAsTheEngines) {
    Start(1, "bid 2\nplay 17\nplay 22\n", 2);
    Bid(0, 0);
    Bid(2, 0); // South declares and leads a 7
    Pass(2);
    const QLabel* east = qobject_cast<QLabel*>(dlg.Control(IDC_REMOTEPASS_FIRST + 2));
    EXPECT_FALSE(east->isHidden());
    EXPECT_EQ(east->text(), "PASS");
    EXPECT_EQ(Shown(), (std::vector<int>{1022, 1025}));
    Play(0, {12}); // West's 6, confirmed although it does not beat the 7; the engine plays an 8
    EXPECT_TRUE(east->isHidden());
    Play(2, {34});

    // West passes, and the engine, asked, stays silent.
    dlg.fastClock = true;
    dlg.tipAnswers = {IDOK};
    bool passShownWhileAsked = false;
    dlg.onTipDialog = [&] {
        const QImage background = faces.Background().convertToFormat(dlg.m_imgTable.format());
        const QLabel* mark = qobject_cast<QLabel*>(dlg.Control(IDC_REMOTEPASS_FIRST + 0));
        const QLabel* engines = qobject_cast<QLabel*>(dlg.Control(IDC_AIPASS_FIRST + 0));
        passShownWhileAsked = !mark->isHidden() && mark->text() == "PASS" &&
                              mark->geometry() == engines->geometry() && mark->font() == engines->font() &&
                              dlg.m_imgTable.copy(100, 0, 71, 96) == background.copy(100, 0, 71, 96) &&
                              OnPlate(1, lit) > 0 && OnPlate(0, lit) == 0;
    };
    Pass(0);
    EXPECT_TRUE(passShownWhileAsked);
    EXPECT_EQ(dlg.questions, Texts({"这手牌不合规则（Error 5）。仍然出牌？"}));
}

// The window grows and may be maximised; the table grows with it in its own proportions, in the middle,
// with its controls, and clicks reach the cards where they are shown. It never shrinks below its size.
TEST_F(Table, GrownWindowScalesTheTable) {
    Start(1, "bid 2\nplay 17\n", 2);
    dlg.show();
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* view = static_cast<CTableView*>(dlg.m_pTable);
    const int menu = dlg.m_pMenu->height();
    struct Case {
        QSize area;
        double scale;
        QPoint origin;
    };
    for (const Case& c : {Case{{2048, 1456}, 2.0, {0, 0}}, Case{{1536, 910}, 1.25, {128, 0}},
                          Case{{1224, 1000}, 1.0 * 1224 / 1024, {0, (1000 - 870) / 2}}}) {
        SCOPED_TRACE(c.area.width());
        dlg.resize(c.area.width(), menu + c.area.height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_pTable->size() == c.area; }));
        EXPECT_DOUBLE_EQ(view->Scale(), c.scale);
        EXPECT_EQ(view->Origin(), c.origin);
        // Where the corner of a table pixel lies in the area, and a point inside that pixel.
        const auto corner = [&](int x, int y) {
            return c.origin + QPoint(qRound(x * c.scale), qRound(y * c.scale));
        };
        const auto at = [&](int x, int y) {
            return c.origin +
                   QPoint(static_cast<int>((x + 0.5) * c.scale), static_cast<int>((y + 0.5) * c.scale));
        };
        // South's 出牌 and the log list where the table puts them, the pass labels' letters grown too.
        EXPECT_EQ(dlg.Control(1023)->geometry().topLeft(), corner(408, 434));
        EXPECT_NEAR(dlg.Control(1023)->width(), 87 * c.scale, 1);
        EXPECT_EQ(dlg.Control(IDC_LOG)->geometry().topLeft(), corner(341, 108));
        EXPECT_NEAR(dlg.Control(IDC_AIPASS_FIRST)->font().pointSizeF(), 36 * c.scale, 0.01);
        // The picture: the cloth, and a card's white face, where the table shows them.
        const QImage shown = dlg.m_pTable->grab().toImage();
        EXPECT_EQ(shown.pixelColor(at(500, 500)), faces.Background().pixelColor(0, 0));
        EXPECT_EQ(shown.pixelColor(at(250 + 30 * 16 + 40, 574 + 70)), QColor(Qt::white));
        // West's last card picked and put back at its scaled place; beyond its edge nothing.
        QTest::mouseClick(dlg.m_pTable, Qt::LeftButton, {}, at(60, 32 * 16 + 90));
        EXPECT_EQ(dlg.m_aPicked[0][16], 1);
        QTest::mouseClick(dlg.m_pTable, Qt::RightButton, {},
                          at(79, 32 * 16 + 90)); // it lies 10 pixels further
        EXPECT_EQ(dlg.m_aPicked[0][16], 0);
        QTest::mouseClick(dlg.m_pTable, Qt::LeftButton, {}, at(71, 32 * 16 + 90));
        EXPECT_EQ(dlg.m_aPicked[0][16], 0);
    }
    dlg.resize(600, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_pTable->size() == QSize(1024, 728); }));
    EXPECT_EQ(view->Scale(), 1.0);
    EXPECT_EQ(dlg.Control(1023)->geometry(), QRect(408, 434, 87, 33));
}

// The log list follows the conversation to its newest line, selected and in view, however long the match
// runs: here several thousand lines of passes around the table.
TEST_F(Match, LogListFollowsALongMatch) {
    constexpr int kRounds = 700;
    std::string script;
    for (int i = 0; i <= kRounds; ++i)
        script += "play -1\n";
    Start(1, script);
    dlg.show();
    Bid(0, 3);
    Play(0, {0});
    CLogList* list = dlg.m_listLog;
    // As shown: down the list's right edge the selected row is marked, and nothing follows it.
    auto newestMarkedLast = [&] {
        const QImage shown = list->viewport()->grab().toImage();
        const QColor marked = list->palette().color(QPalette::Highlight);
        const int x = shown.width() - 2;
        int lastMarked = -1;
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixelColor(x, y) == marked)
                lastMarked = y;
        if (lastMarked < 0)
            return false;
        for (int y = lastMarked + 1; y < shown.height(); ++y)
            if (shown.pixelColor(x, y) != list->palette().color(QPalette::Base))
                return false;
        return true;
    };
    for (int round = 1; round <= kRounds; ++round) {
        Pass(2);
        Pass(0); // and the engine passes
        if (round % 100 != 0 && round != kRounds)
            continue;
        const int newest = list->Count() - 1;
        EXPECT_EQ(list->CurrentRow(), newest) << round;
        EXPECT_TRUE(newestMarkedLast()) << round;
    }
    EXPECT_GT(list->Count(), 4000);
    EXPECT_EQ(list->Line(list->Count() - 1), "PLAY B-1\n");

    // West goes out: at the score box the newest line is the acknowledgement of "GAME OVER", which came
    // after the table was last drawn.
    int currentAtBox = -1;
    dlg.onMessage = [&](const QString&) { currentAtBox = list->CurrentRow(); };
    PlayAll(0);
    ASSERT_EQ(dlg.LogEntries().rbegin()[2], "GAME OVER\n");
    EXPECT_EQ(currentAtBox, list->Count() - 2); // "Exit" followed the box
    EXPECT_EQ(list->CurrentRow(), list->Count() - 1);
    EXPECT_TRUE(newestMarkedLast());
}

// A mid-deal table as a picture. KARVELON_TABLE_PICTURE names where it goes (docs/table.png in the
// repository); by default it stays in the test's folder.
TEST_F(Table, RendersAMidDealPicture) {
    // The engine as the first match in the README names it.
    const QString sample = dir.Path() + "/karvelon-sample-engine";
    ASSERT_TRUE(QFile::link(CTestEngine::Path(), sample));
    Start(1, "bid 2\nplay 17,18,19,20,21\n", 2, 1, sample);
    Bid(0, 1);
    Bid(2, 0);
    Play(2, {36, 37, 38, 40, 41}); // East beats the engine's three 7s and two 8s with queens and kings
    dlg.m_aPicked[0][3] = dlg.m_aPicked[0][4] = 1;
    dlg.DrawTable();
    const QImage picture = dlg.grab().toImage();
    EXPECT_EQ(picture.width(), 1024);
    const QByteArray named = qgetenv("KARVELON_TABLE_PICTURE");
    const QString path = named.isEmpty() ? dir.Path() + "/table.png" : QString::fromLocal8Bit(named);
    EXPECT_TRUE(picture.save(path));
}

} // namespace
