// The viewer's window on the offscreen platform: a small match record written into a temporary folder,
// games stepped through with the keys and the buttons, the game list sorted and filtered, records opened
// by dropping them, and the running totals.
#include "deals/dealset.h"
#include "recordgames.h"
#include "tools/view/viewerwindow.h"
#include "ui/cardfaces.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

// Texts in test failures read as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Waits for `done` while the window's events run, up to `ms`; QTest's own waiting macros report a
// timeout to a QTest run, which GoogleTest would not see.
bool WaitUntil(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

std::vector<int> Sorted(const int* row, int count = kRowSlots) {
    std::vector<int> cards;
    for (int i = 0; i < count; ++i)
        if (row[i] >= 0)
            cards.push_back(row[i]);
    std::sort(cards.begin(), cards.end());
    return cards;
}

class Viewer : public ::testing::Test {
public:
    QTemporaryDir dir;
    CViewerWindow window;
    std::vector<int> faults;
    std::vector<std::string> lines;

    void SetUp() override {
        lines = SampleMatch(&faults);
        WriteRecord(Path("match.jsonl"), lines);
        window.resize(1520, 860);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(window.OpenRecord(Path("match.jsonl")));
        ASSERT_EQ(window.Record().m_vGames.size(), lines.size());
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Runs karvelon-match in the test's folder with `args` and opens the record it wrote.
    void OpenRunnerRecord(const char* name, QStringList args) {
        args << QStringLiteral("--quiet") << QStringLiteral("--out") << Path(name);
        QProcess runner;
        runner.setWorkingDirectory(dir.path());
        runner.start(QStringLiteral(MATCH_PATH), args);
        ASSERT_TRUE(runner.waitForFinished(300000)) << "karvelon-match did not end";
        ASSERT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
        ASSERT_TRUE(window.OpenRecord(Path(name)));
        ASSERT_EQ(window.Record().m_nStopLine, 0) << window.Notice().toStdString();
    }

    // The first game of the record that `pick` takes.
    int FirstGame(const std::function<bool(const CGameRecord&)>& pick) const {
        const auto& games = window.Record().m_vGames;
        for (size_t g = 0; g < games.size(); ++g)
            if (pick(games[g]))
                return static_cast<int>(g);
        return -1;
    }

    static QString Sample() { return QStringLiteral("%1=" SAMPLE_ENGINE_PATH); }

    // The list row showing record game `game`.
    void Choose(int game) {
        const QModelIndex row = window.m_pFilter->mapFromSource(window.m_pModel->index(game, 0));
        ASSERT_TRUE(row.isValid());
        window.m_pList->setCurrentIndex(row);
        ASSERT_EQ(window.CurrentGame(), &window.Record().m_vGames[game]);
    }

    void Key(Qt::Key key) { QTest::keyClick(window.m_pList, key); }

    // True when the table image shows card `code`'s visible corner at (x, y).
    bool Shows(int code, int x, int y) const {
        const QImage corner =
            Faces().Face(code).copy(0, 0, CCardFaces::kIndexWidth, CCardFaces::kIndexHeight);
        return window.m_pTable->Image().copy(x, y, CCardFaces::kIndexWidth, CCardFaces::kIndexHeight) ==
               corner.convertToFormat(window.m_pTable->Image().format());
    }
};

// Steps through a whole played-out game with the arrow keys, with the focus in the game list, and checks
// the table at every step against the record itself: each hand is the dealt one, with the leftover cards
// for the declarer once the auction is over, less the cards the seat has played; the counters are the
// highest bid so far and the bombs and rocket played so far; at the end the record's springs and scores.
TEST_F(Viewer, StepsThroughAWholeGameForwardAndBack) {
    // Three games of a match the runner plays with the sample engine under three names.
    OpenRunnerRecord("runner.jsonl", {QStringLiteral("--seed"), QStringLiteral("3"),
                                      QStringLiteral("--shard"), QStringLiteral("1/9"), Sample().arg("north"),
                                      Sample().arg("centre"), Sample().arg("south")});
    const int game = FirstGame([](const CGameRecord& g) { return g.m_nDeclarer >= 0; });
    ASSERT_GE(game, 0);
    Choose(game);
    const CGameRecord& record = window.Record().m_vGames[game];
    ASSERT_GE(record.m_nDeclarer, 0);
    const int bids = static_cast<int>(record.m_vBids.size());
    const int plays = static_cast<int>(record.m_vPlays.size());
    ASSERT_EQ(window.StepCount(), 1 + bids + plays);
    window.m_pList->setFocus();

    std::vector<QImage> pictures;
    for (int step = 0; step < window.StepCount(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(window.Step(), step);
        EXPECT_EQ(window.m_pSlider->value(), step);
        const CTablePicture& picture = window.m_pTable->Picture();
        const int playsMade = std::max(0, step - bids);
        int highBid = -1;
        for (int k = 0; k < std::min(step, bids); ++k)
            highBid = std::max(highBid, record.m_vBids[k].m_nBid);
        int bombs = 0, rockets = 0;
        for (int k = 0; k < playsMade; ++k) {
            const int type = ClassifyHand(record.m_vPlays[k].m_aCards);
            bombs += type == kBomb;
            rockets |= type == kRocket;
        }
        for (int s = 0; s < 3; ++s) {
            std::vector<int> hand(record.m_aDeal + kHandCards * s, record.m_aDeal + kHandCards * (s + 1));
            if (s == record.m_nDeclarer && step >= bids)
                hand.insert(hand.end(), record.m_aDeal + kLeftoverFirst, record.m_aDeal + kPackSize);
            for (int k = 0; k < playsMade; ++k)
                if (record.m_vPlays[k].m_nSeat == s)
                    for (int i = 0; record.m_vPlays[k].m_aCards[i] >= 0; ++i)
                        hand.erase(std::find(hand.begin(), hand.end(), record.m_vPlays[k].m_aCards[i]));
            std::sort(hand.begin(), hand.end());
            EXPECT_EQ(Sorted(picture.aHand[s]), hand) << "seat " << s;
        }
        EXPECT_EQ(picture.aCounters[0], highBid);
        EXPECT_EQ(picture.aCounters[2], bombs);
        EXPECT_EQ(picture.aCounters[3], rockets);
        EXPECT_EQ(picture.bLeftover, step >= bids);
        if (step > bids) { // the play just made lies in its seat's play row
            const CRecordPlay& play = record.m_vPlays[step - bids - 1];
            EXPECT_EQ(Sorted(picture.aPlay[play.m_nSeat]), Sorted(play.m_aCards));
        }
        pictures.push_back(window.m_pTable->Image());
        Key(Qt::Key_Right);
    }
    // Past the end nothing moves; the deal's end is on the table with its scores.
    EXPECT_EQ(window.Step(), window.StepCount() - 1);
    const CTablePicture& end = window.m_pTable->Picture();
    EXPECT_EQ(end.aCounters[4], record.m_nDeclarerSpring);
    EXPECT_EQ(end.aCounters[5], record.m_nDefenderSpring);
    const QString scores = QStringLiteral("Scores: West %1, South %2, East %3");
    auto Signed = [](int v) { return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v); };
    EXPECT_TRUE(window.m_pTable->Notes().last().endsWith(
        scores.arg(Signed(record.m_aScores[0]), Signed(record.m_aScores[1]), Signed(record.m_aScores[2]))))
        << window.m_pTable->Notes().last().toStdString();

    // Back to the start one step at a time: every picture is the one seen on the way forward.
    for (int step = window.StepCount() - 1; step >= 0; --step) {
        ASSERT_EQ(window.Step(), step);
        EXPECT_TRUE(window.m_pTable->Image() == pictures[step]) << "step " << step;
        Key(Qt::Key_Left);
    }
    EXPECT_EQ(window.Step(), 0);

    // End and Home jump; the slider goes anywhere; the buttons step.
    Key(Qt::Key_End);
    EXPECT_EQ(window.Step(), window.StepCount() - 1);
    Key(Qt::Key_Home);
    EXPECT_EQ(window.Step(), 0);
    window.m_pSlider->setValue(bids + 2);
    EXPECT_EQ(window.Step(), bids + 2);
    EXPECT_TRUE(window.m_pTable->Image() == pictures[bids + 2]);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("Back")))
            button->click();
    EXPECT_EQ(window.Step(), bids + 1);
}

TEST_F(Viewer, TheTableShowsEveryHandFaceUpAndMarksTheStep) {
    Choose(12); // the spring game: West (alpha) declarer at 3
    // As dealt: the three hands face up where the console draws them, each seat named with its engine.
    EXPECT_TRUE(Shows(53, 0, 0)); // West's red joker first
    const CTablePicture& dealt = window.m_pTable->Picture();
    EXPECT_TRUE(Shows(dealt.aHand[1][0], 250, 574));
    EXPECT_TRUE(Shows(dealt.aHand[2][0], 937, 0));
    EXPECT_EQ(window.m_pTable->SeatCaption(0), QStringLiteral("West (alpha)"));
    EXPECT_EQ(window.m_pTable->SeatCaption(1), QStringLiteral("South (beta)"));
    EXPECT_EQ(window.m_pTable->SeatCaption(2), QStringLiteral("East (gamma)"));

    Key(Qt::Key_Right); // West bids 3 and takes the leftover 2s, shown at the top
    EXPECT_EQ(window.m_pTable->SeatCaption(0), QStringLiteral("West (alpha) · declarer · bid 3"));
    EXPECT_TRUE(Shows(48, 396, 5));
    EXPECT_EQ(window.m_pTable->Notes(),
              QStringList({QStringLiteral("West (alpha) bids 3"),
                           QStringLiteral("West (alpha) is declarer at 3 and takes 2♣ 2♦ 2♥")}));
    Key(Qt::Key_Right); // the straight
    Key(Qt::Key_Right); // South passes
    EXPECT_EQ(window.m_pTable->Notes(),
              QStringList({QStringLiteral("South (beta) passes"),
                           QStringLiteral("It had to beat West's 4♣ 5♣ 6♣ 7♣ 8♣ 9♣ 10♣ J♣ Q♣ K♣ A♣")}));
    Key(Qt::Key_Right); // East passes
    Key(Qt::Key_Right); // West leads the bomb freely
    EXPECT_EQ(window.m_pTable->Notes(), QStringList({QStringLiteral("West (alpha) plays 3♣ 3♦ 3♥ 3♠"),
                                                     QStringLiteral("It led freely")}));
    EXPECT_EQ(window.m_pTable->Picture().aCounters[2], 1);
    Key(Qt::Key_End);
    EXPECT_EQ(window.m_pTable->Notes().last(),
              QStringLiteral("West is out. Scores: West +4800, South -2400, East -2400"));
    EXPECT_EQ(window.m_pTable->SeatCaption(1), QStringLiteral("South (beta) · -2400"));
    // The console's score counter has no place here: each seat's score is at the seat.
    EXPECT_FALSE(window.m_pTable->Picture().bScoreCounter);
}

// A game that ended in a fault stops at the faulty step and says what was wrong in the console's words.
TEST_F(Viewer, AFaultGameStopsAtItsFault) {
    struct Case {
        int fault; // index into the fault games
        const char* text;
    };
    const Case cases[] = {
        {0, "Fault, South (beta): Error 5: does not beat the play to beat"},
        {1, "Fault, South (alpha): 叫分错误，没有叫分"},
        {3, "Fault, East (gamma): Crash: exited with code 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Choose(faults[c.fault]);
        const CGameRecord& record = *window.CurrentGame();
        Key(Qt::Key_End);
        const int last = window.StepCount() - 1;
        EXPECT_EQ(last, 1 + static_cast<int>(record.m_vBids.size() + record.m_vPlays.size()));
        EXPECT_EQ(window.Step(), last);
        EXPECT_EQ(window.m_pTable->Notes().last(), QString::fromUtf8(c.text));
        Key(Qt::Key_Right);
        EXPECT_EQ(window.Step(), last);
        // One step back the fault is gone.
        Key(Qt::Key_Left);
        EXPECT_FALSE(window.m_pTable->Notes().last().startsWith(QStringLiteral("Fault")));
    }
    // The runner's own record: an engine that answers a bid request with no bid.
    const QString faulty = Path("faulty.sh");
    QFile launcher(faulty);
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\nKARVELON_TEST_SCRIPT='" + Path("faulty.script").toUtf8() +
                   "' exec '" SCRIPT_ENGINE_PATH "'\n");
    launcher.close();
    launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner);
    QFile script(Path("faulty.script"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("bid 9\n");
    for (int k = 0; k < 20; ++k)
        script.write("play -1\n"); // a defender that always passes
    script.close();
    OpenRunnerRecord("faults.jsonl", {QStringLiteral("--seed"), QStringLiteral("3"),
                                      QStringLiteral("--shard"), QStringLiteral("1/3"), Sample().arg("alpha"),
                                      Sample().arg("beta"), QStringLiteral("faulty=") + faulty});
    const int bidFault = FirstGame([](const CGameRecord& g) { return g.m_fault.m_nKind == kBidFault; });
    ASSERT_GE(bidFault, 0);
    Choose(bidFault);
    Key(Qt::Key_End);
    const CGameRecord& faultGame = *window.CurrentGame();
    EXPECT_EQ(window.Step(), 1 + static_cast<int>(faultGame.m_vBids.size()));
    EXPECT_EQ(
        window.m_pTable->Notes().last(),
        QStringLiteral("Fault, %1 (faulty): 叫分错误，没有叫分").arg(SeatName(faultGame.m_fault.m_nSeat)));
    ASSERT_TRUE(window.OpenRecord(Path("match.jsonl")));

    // The refused play lies in South's play row with the reply that named it.
    Choose(faults[0]);
    Key(Qt::Key_End);
    const CRecordFault& fault = window.CurrentGame()->m_fault;
    EXPECT_EQ(window.m_pTable->Picture().aPlay[1][0], fault.m_vCards[0]);
    EXPECT_TRUE(window.m_pTable->Notes().contains(QString::fromStdString("Reply: " + fault.m_strReply)));
}

TEST_F(Viewer, PlaysAtTheChosenSpeedAndStopsAtTheEnd) {
    Choose(12);
    window.m_pSpeed->setCurrentIndex(window.m_pSpeed->count() - 1);
    QTest::keyClick(window.m_pList, Qt::Key_Space);
    EXPECT_TRUE(window.Playing());
    ASSERT_TRUE(WaitUntil([&] { return window.Step() >= 1; }, 60000));
    while (window.Playing())
        window.OnTick();
    EXPECT_EQ(window.Step(), window.StepCount() - 1);
    // Play again from the end starts over; space pauses.
    window.OnPlayPause();
    EXPECT_EQ(window.Step(), 0);
    EXPECT_TRUE(window.Playing());
    QTest::keyClick(window.m_pList, Qt::Key_Space);
    EXPECT_FALSE(window.Playing());
}

TEST_F(Viewer, TheGameListSortsAndFilters) {
    QAbstractItemModel* list = window.m_pList->model();
    auto Games = [&] {
        std::vector<int> games;
        for (int r = 0; r < list->rowCount(); ++r)
            games.push_back(list->index(r, CGameListModel::kColGame).data().toInt());
        return games;
    };
    EXPECT_EQ(list->rowCount(), static_cast<int>(lines.size()));
    const std::vector<int> byGame = Games();
    EXPECT_TRUE(std::is_sorted(byGame.begin(), byGame.end()));

    // South's score, highest first, as numbers (so 600 before 1200 would be wrong).
    window.m_pList->sortByColumn(CGameListModel::kColSouthScore, Qt::DescendingOrder);
    std::vector<int> south;
    for (int r = 0; r < list->rowCount(); ++r)
        south.push_back(list->index(r, CGameListModel::kColSouthScore).data().toInt());
    EXPECT_TRUE(std::is_sorted(south.rbegin(), south.rend()));
    EXPECT_NE(south.front(), south.back());

    window.m_pFaultsOnly->setChecked(true);
    std::vector<int> shown = Games();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, faults);
    EXPECT_EQ(list->index(0, CGameListModel::kColFault).data().toString().isEmpty(), false);
    window.m_pFaultsOnly->setChecked(false);

    // The engines of the record are offered; an engine shows the games it sat in.
    ASSERT_EQ(window.m_pEngine->count(), 4);
    window.m_pEngine->setCurrentText(QStringLiteral("alpha"));
    EXPECT_EQ(list->rowCount(), static_cast<int>(lines.size()));
    window.m_pEngine->setCurrentIndex(0);
    EXPECT_EQ(list->rowCount(), static_cast<int>(lines.size()));
}

// A record of another match, with a fourth engine in some games and a line cut off at its end, dropped on
// the window: it opens as far as it is whole, says where it stopped, and filters by the new engine.
TEST_F(Viewer, ADroppedRecordOpensAsFarAsItIsWhole) {
    int deal[kPackSize];
    std::vector<std::string> other;
    for (int d = 1; d <= 3; ++d) {
        SeededDeal(21, d, deal);
        CScriptedGame game(deal, d,
                           d == 2 ? Engines{"alpha", "delta", "beta"} : Engines{"alpha", "beta", "gamma"});
        game.m_nGame = d - 1;
        game.AutoBids();
        game.AutoPlays();
        other.push_back(game.Line());
    }
    other.back().resize(other.back().size() / 2);
    WriteRecord(Path("other.jsonl"), other);
    QFile cut(Path("other.jsonl"));
    ASSERT_TRUE(cut.resize(cut.size() - 1)); // no line end: the run was stopped while writing

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path("match.jsonl")), QUrl::fromLocalFile(Path("other.jsonl"))});
    // Dropped on the table, the window takes it.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.m_pTable, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.m_pTable, &drop);

    EXPECT_EQ(window.Record().m_strPath, Path("other.jsonl"));
    EXPECT_EQ(window.Record().m_vGames.size(), 2u);
    EXPECT_EQ(window.m_pList->model()->rowCount(), 2);
    EXPECT_TRUE(window.Notice().endsWith(QStringLiteral("the record stops at line 3: the line is cut off")))
        << window.Notice().toStdString();
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames[0]);
    window.m_pEngine->setCurrentText(QStringLiteral("delta"));
    EXPECT_EQ(window.m_pList->model()->rowCount(), 1);

    // A file that cannot be read leaves an empty window that says so.
    EXPECT_FALSE(window.OpenRecord(Path("missing.jsonl")));
    EXPECT_EQ(window.m_pList->model()->rowCount(), 0);
    EXPECT_TRUE(window.Notice().startsWith(QStringLiteral("Cannot read"))) << window.Notice().toStdString();
    Key(Qt::Key_Right);
    EXPECT_EQ(window.StepCount(), 0);
}

// Each engine's running total over the games, in the match's order of games however the lines were
// written; a click on the chart shows that game on the table.
TEST_F(Viewer, RunningTotalsPerEngine) {
    std::vector<std::string> shuffled = lines;
    std::reverse(shuffled.begin(), shuffled.end());
    WriteRecord(Path("reversed.jsonl"), shuffled);
    ASSERT_TRUE(window.OpenRecord(Path("reversed.jsonl")));
    const CTotalsChart& chart = *window.m_pChart;
    ASSERT_EQ(chart.Engines(), QStringList({"alpha", "beta", "gamma"}));
    const auto& games = window.Record().m_vGames;
    for (int e = 0; e < 3; ++e) {
        const std::vector<int>& totals = chart.Totals()[e];
        ASSERT_EQ(totals.size(), games.size() + 1);
        int total = 0;
        for (size_t k = 0; k < games.size(); ++k) {
            const CGameRecord& game = games[games.size() - 1 - k]; // game index k
            ASSERT_EQ(game.m_nGame, static_cast<int>(k));
            total += EngineScore(game, chart.Engines()[e].toStdString());
            EXPECT_EQ(totals[k + 1], total);
        }
    }
    // The three seats' scores sum to zero in every game, so the totals do too.
    EXPECT_EQ(chart.Totals()[0].back() + chart.Totals()[1].back() + chart.Totals()[2].back(), 0);

    window.m_pTabs->setCurrentIndex(1);
    const QRect plot = window.m_pChart->rect().adjusted(80, 40, -200, -50);
    const int k = 12; // the spring game
    const int x = plot.left() + plot.width() * (2 * k + 1) / (2 * static_cast<int>(games.size()));
    QTest::mouseClick(window.m_pChart, Qt::LeftButton, {}, QPoint(x, plot.center().y()));
    EXPECT_EQ(window.m_pTabs->currentIndex(), 0);
    ASSERT_NE(window.CurrentGame(), nullptr);
    EXPECT_EQ(window.CurrentGame()->m_nGame, k);
}

// A record that grows while the window is open, as a running match writes it: new games join the list
// and the chart, the game and step on the table and the place in the list stay; with Follow on, each new
// game is shown and played, and games that come while one plays wait until it has been played.
TEST_F(Viewer, FollowsARecordWrittenWhileItIsOpen) {
    const QString live = Path("live.jsonl");
    QFile file(live);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    auto Write = [&](const std::string& text) {
        ASSERT_EQ(file.write(text.data(), text.size()), qint64(text.size()));
    };
    auto Lines = [&](size_t from, size_t to) {
        std::string text;
        for (size_t k = from; k < to; ++k)
            text += lines[k] + "\n";
        return text;
    };
    // No header: the sample's later games (a spring, a voided deal, faults) are not the games a match's
    // header would number; a record without one is read as the oldest runners wrote it.
    Write(Lines(0, 5));
    ASSERT_TRUE(window.OpenRecord(live));
    ASSERT_EQ(window.Record().m_vGames.size(), 5u);
    EXPECT_EQ(window.Record().m_vGames[0].m_nLine, 1);

    // Newest first in the list, so new rows come above; the third game three steps in.
    window.m_pList->sortByColumn(CGameListModel::kColGame, Qt::DescendingOrder);
    Choose(2);
    for (int k = 0; k < 3; ++k)
        Key(Qt::Key_Right);
    const QImage picture = window.m_pTable->Image();
    auto Place = [&] {
        ASSERT_EQ(window.CurrentGame(), &window.Record().m_vGames[2]);
        EXPECT_EQ(window.Step(), 3);
        EXPECT_EQ(window.m_pFilter->mapToSource(window.m_pList->currentIndex()).row(), 2);
        EXPECT_TRUE(window.m_pTable->Image() == picture);
        EXPECT_FALSE(window.Playing());
    };

    // Five more games and half a line: the games come, the half line waits.
    const std::string half = lines[10].substr(0, lines[10].size() / 2);
    Write(Lines(5, 10) + half);
    ASSERT_TRUE(WaitUntil([&] { return window.Record().m_vGames.size() == size_t(10); }, 30000));
    Place();
    EXPECT_EQ(window.m_pList->model()->rowCount(), 10);
    EXPECT_EQ(window.m_pChart->Totals()[0].size(), 11u);
    EXPECT_TRUE(window.Notice().endsWith(QStringLiteral("the record stops at line 11: the line is cut off")))
        << window.Notice().toStdString();
    Write(lines[10].substr(half.size()) + "\n");
    ASSERT_TRUE(WaitUntil([&] { return window.Record().m_vGames.size() == size_t(11); }, 30000));
    Place();
    EXPECT_EQ(window.Notice(), QStringLiteral("11 games from live.jsonl"));

    // Follow: the newest game at once, played. Slowly, so the playing timer leaves the steps to the test.
    window.m_pSpeed->setCurrentIndex(0);
    window.m_pFollow->click();
    ASSERT_TRUE(window.Following());
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames[10]);
    EXPECT_TRUE(window.Playing());
    auto PlayOut = [&] {
        while (window.Playing())
            window.OnTick();
    };
    PlayOut();
    Write(Lines(11, 13));
    ASSERT_TRUE(WaitUntil([&] { return window.CurrentGame() == &window.Record().m_vGames[12]; }, 30000))
        << window.Notice().toStdString() << " games " << window.Record().m_vGames.size();
    EXPECT_TRUE(window.Playing());
    EXPECT_EQ(window.m_pFilter->mapToSource(window.m_pList->currentIndex()).row(), 12);
    // A game that comes while one plays waits for its end.
    Write(Lines(13, 14));
    ASSERT_TRUE(WaitUntil([&] { return window.Record().m_vGames.size() == size_t(14); }, 30000));
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames[12]);
    while (window.Playing() && window.CurrentGame() == &window.Record().m_vGames[12])
        window.OnTick();
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames[13]);
    EXPECT_EQ(window.Step(), 0);
    EXPECT_TRUE(window.Playing());
    PlayOut();

    // Follow off: the place holds again.
    window.m_pFollow->click();
    Choose(4);
    Write(Lines(14, lines.size()));
    ASSERT_TRUE(WaitUntil([&] { return window.Record().m_vGames.size() == lines.size(); }, 30000));
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames[4]);
    EXPECT_FALSE(window.Playing());
}

// The runner writes its record while the window, opened on the name before the file is there, follows it:
// in the end the window holds every game of the record, and shows the last once the one playing is over.
TEST_F(Viewer, FollowsTheRunnerAsItPlays) {
    const QString live = Path("running.jsonl");
    EXPECT_FALSE(window.OpenRecord(live));
    window.SetFollow(true);
    QProcess runner;
    runner.setWorkingDirectory(dir.path());
    runner.start(QStringLiteral(MATCH_PATH),
                 {QStringLiteral("--seed"), QStringLiteral("5"), Sample().arg("a"), Sample().arg("b"),
                  Sample().arg("c"), QStringLiteral("--quiet"), QStringLiteral("--out"), live});
    ASSERT_TRUE(runner.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return runner.state() == QProcess::NotRunning; }, 300000));
    ASSERT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
    const CMatchRecord whole = ReadMatchRecord(live);
    ASSERT_EQ(whole.m_vGames.size(), 27u);
    ASSERT_TRUE(WaitUntil([&] { return window.Record().m_vGames.size() == whole.m_vGames.size(); }, 30000));
    for (size_t g = 0; g < whole.m_vGames.size(); ++g)
        EXPECT_EQ(window.Record().m_vGames[g].m_nGame, whole.m_vGames[g].m_nGame) << g;
    EXPECT_EQ(window.Record().m_nStopLine, 0);
    EXPECT_EQ(window.m_pList->model()->rowCount(), 27);
    // Games that came while one played wait for its end; then the newest is shown and played.
    while (window.Playing())
        window.OnTick();
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames.back());
    EXPECT_EQ(window.Step(), window.StepCount() - 1);
}

// Following the name of a record not written yet, as "karvelon-view --follow" opens it before the match
// starts: the window says it waits for the record, not that it cannot read it, and takes its games once the
// file appears. Not following, a missing record is still a fault, shown in red.
TEST_F(Viewer, WaitsForAFollowedRecordToAppear) {
    const QString later = Path("later.jsonl");
    window.SetFollow(true);
    EXPECT_FALSE(window.OpenRecord(later));
    EXPECT_TRUE(window.WaitingForRecord());
    EXPECT_EQ(window.Notice(),
              QStringLiteral("Waiting for %1 to appear: its games show as the match writes them")
                  .arg(QDir::toNativeSeparators(later)));
    EXPECT_EQ(window.m_pNotice->styleSheet(), QString());

    window.SetFollow(false);
    EXPECT_TRUE(window.Notice().startsWith(QStringLiteral("Cannot read"))) << window.Notice().toStdString();
    EXPECT_NE(window.m_pNotice->styleSheet(), QString());
    window.SetFollow(true);
    EXPECT_EQ(window.m_pNotice->styleSheet(), QString());

    WriteRecord(later, {lines[0], lines[1]});
    ASSERT_TRUE(WaitUntil([&] { return window.Record().m_vGames.size() == size_t(2); }, 30000));
    EXPECT_FALSE(window.WaitingForRecord());
    EXPECT_EQ(window.Notice(), QStringLiteral("2 games from later.jsonl"));
    EXPECT_EQ(window.CurrentGame(), &window.Record().m_vGames[1]);
}

// Beside the totals, each engine's mean a game with its 95% band after every game, and the running sum of
// two chosen engines' paired differences: one a deal played in all three seatings, A's summed score
// minus B's. A click on that chart opens the game that completed the deal.
TEST_F(Viewer, MeansAndPairedDifferencesAsGamesAccumulate) {
    const CTotalsChart& chart = *window.m_pChart;
    const auto& games = window.Record().m_vGames; // written in the match's order
    ASSERT_EQ(chart.Engines(), QStringList({"alpha", "beta", "gamma"}));
    for (int e = 0; e < 3; ++e) {
        const std::string name = chart.Engines()[e].toStdString();
        const auto& means = chart.Means()[e];
        ASSERT_EQ(means.size(), games.size() + 1);
        std::vector<double> scores;
        for (size_t k = 0; k < games.size(); ++k) {
            const auto& seats = games[k].m_aEngines;
            if (std::find(std::begin(seats), std::end(seats), name) != std::end(seats))
                scores.push_back(EngineScore(games[k], name));
            const int n = static_cast<int>(scores.size());
            ASSERT_EQ(means[k + 1].m_nGames, n);
            double mean = 0, variance = 0;
            for (double v : scores)
                mean += v / n;
            for (double v : scores)
                variance += (v - mean) * (v - mean) / std::max(1, n - 1);
            EXPECT_NEAR(means[k + 1].m_dMean, mean, 1e-6) << name << " after " << k + 1;
            EXPECT_NEAR(means[k + 1].m_dHalf, n < 2 ? 0 : 1.96 * std::sqrt(variance / n), 1e-6);
        }
    }

    // The pair: alpha and beta by default, then beta and gamma.
    window.m_pTabs->setCurrentIndex(1);
    window.m_pChartView->setCurrentIndex(CTotalsChart::kViewPairs);
    EXPECT_EQ(chart.ViewShown(), CTotalsChart::kViewPairs);
    EXPECT_TRUE(window.m_pPairA->isEnabled());
    EXPECT_EQ(chart.PairA(), QStringLiteral("alpha"));
    EXPECT_EQ(chart.PairB(), QStringLiteral("beta"));
    window.m_pPairA->setCurrentText(QStringLiteral("beta"));
    window.m_pPairB->setCurrentText(QStringLiteral("gamma"));
    // Deals 1 to 4 of set 1 in every seating, and deal 1 of set 3 with its three fault games; the
    // crash game after them repeats a seating, the spring and the void deal have one seating each.
    std::vector<double> expected;
    std::vector<int> completing;
    for (int d = 0; d < 4; ++d) {
        double difference = 0;
        for (int k = 3 * d; k < 3 * d + 3; ++k)
            difference += EngineScore(games[k], "beta") - EngineScore(games[k], "gamma");
        expected.push_back(difference);
        completing.push_back(3 * d + 2);
    }
    double faultDeal = 0;
    for (int k : {faults[0], faults[1], faults[2]})
        faultDeal += EngineScore(games[k], "beta") - EngineScore(games[k], "gamma");
    expected.push_back(faultDeal);
    completing.push_back(faults[2]);
    EXPECT_EQ(chart.PairDifferences(), expected);
    EXPECT_EQ(chart.PairGames(), completing);
    ASSERT_EQ(chart.PairSums().size(), expected.size() + 1);
    EXPECT_DOUBLE_EQ(chart.PairSums().back(), std::accumulate(expected.begin(), expected.end(), 0.0));

    const QRect plot = window.m_pChart->rect().adjusted(80, 40, -200, -50);
    const int deal = 1; // the second deal, completed by game 5
    const int x = plot.left() + plot.width() * (2 * deal + 1) / (2 * static_cast<int>(expected.size()));
    QTest::mouseClick(window.m_pChart, Qt::LeftButton, {}, QPoint(x, plot.center().y()));
    EXPECT_EQ(window.m_pTabs->currentIndex(), 0);
    EXPECT_EQ(window.CurrentGame(), &games[5]);

    // Each view draws; the means view as a picture beside the viewer's (KARVELON_MEANS_PICTURE).
    window.m_pTabs->setCurrentIndex(1);
    for (int view : {CTotalsChart::kViewTotals, CTotalsChart::kViewPairs, CTotalsChart::kViewMeans}) {
        window.m_pChartView->setCurrentIndex(view);
        EXPECT_FALSE(window.m_pChart->grab().toImage().isNull());
    }
    const QByteArray named = qgetenv("KARVELON_MEANS_PICTURE");
    EXPECT_TRUE(
        window.grab().toImage().save(named.isEmpty() ? Path("means.png") : QString::fromLocal8Bit(named)));
}

// The viewer on a game the runner played, as a picture. KARVELON_VIEWER_PICTURE names where it goes
// (docs/viewer.png in the repository); by default it stays in the test's folder.
TEST_F(Viewer, RendersAPictureOfAGame) {
    OpenRunnerRecord("picture.jsonl", {QStringLiteral("--seed"), QStringLiteral("1"), Sample().arg("alpha"),
                                       Sample().arg("beta"), Sample().arg("gamma")});
    const int game = FirstGame([](const CGameRecord& g) { return g.m_nDeal == 2 && g.m_nDeclarer >= 0; });
    ASSERT_GE(game, 0);
    Choose(game);
    window.m_pList->setFocus();
    // Some way into the play, at a play that beats another.
    do
        Key(Qt::Key_Right);
    while (window.Step() < 12 && window.Step() < window.StepCount() - 1);
    while (window.Step() < window.StepCount() - 1 &&
           (window.Steps()[window.Step()].m_aCards[0] < 0 || window.Steps()[window.Step()].m_nToBeatSeat < 0))
        Key(Qt::Key_Right);
    const QImage picture = window.grab().toImage();
    EXPECT_GE(picture.width(), 1024);
    const QByteArray named = qgetenv("KARVELON_VIEWER_PICTURE");
    const QString path = named.isEmpty() ? Path("viewer.png") : QString::fromLocal8Bit(named);
    EXPECT_TRUE(picture.save(path));
    window.m_pTabs->setCurrentIndex(1);
    const QImage chart = window.grab().toImage();
    const QByteArray chartNamed = qgetenv("KARVELON_TOTALS_PICTURE");
    EXPECT_TRUE(chart.save(chartNamed.isEmpty() ? Path("totals.png") : QString::fromLocal8Bit(chartNamed)));
}

} // namespace
