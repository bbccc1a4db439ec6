// What every engine hears at the unattended table is, byte for byte, the conversation the console gives
// an engine at that seat when an operator enters the two other seats' bids and plays.
#include "deals/dealset.h"
#include "match/matchtest.h"
#include "record/record.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <QDir>

#include <algorithm>

namespace {

constexpr std::uint32_t kSeed = 7;

// The console's log of the same deal with the sample engine at `seat`, the other seats entered as the
// record has them.
std::string ConsoleConversation(const int (*deals)[kPackSize], const CGameRecord& record, int seat) {
    CWorkingDir dir;
    WriteDealSet(QDir(dir.Path()).filePath(QStringLiteral("cards.dat")).toStdString(), deals);
    {
        CScriptedDlg dlg;
        CMatchOptions options;
        options.strEnginePath = QStringLiteral(SAMPLE_ENGINE_PATH);
        options.nEngineSeat = seat;
        options.nGame = record.m_nDeal;
        dlg.options = {options};
        dlg.OnTrainingMode();
        dlg.OnStartDeal();
        for (const auto& [bidder, bid] : Bids(record))
            if (bidder != seat)
                dlg.OnBidButton(IDC_BID_FIRST + 4 * bidder + bid);
        for (const CRecordPlay& play : record.m_vPlays) {
            const std::vector<int> cards = PlayedCards(play);
            if (play.m_nSeat == seat)
                continue;
            if (cards.empty()) {
                dlg.OnPassButton(IDC_PASS_FIRST + play.m_nSeat);
                continue;
            }
            for (int card : cards) {
                const int* hand = dlg.m_aHand[play.m_nSeat];
                const int slot = static_cast<int>(std::find(hand, hand + kMaxCards, card) - hand);
                EXPECT_LT(slot, kMaxCards) << "seat " << play.m_nSeat << " does not hold " << card;
                if (slot < kMaxCards)
                    dlg.m_aPicked[play.m_nSeat][slot] = 1;
            }
            dlg.OnPlayButton(IDC_PLAY_FIRST + play.m_nSeat);
        }
        EXPECT_TRUE(dlg.messages.filter(QStringLiteral("Error")).isEmpty())
            << dlg.messages.join(' ').toStdString();
    }
    return dir.ReadFile("Gamelog.log");
}

TEST(MatchConversation, EachSeatHearsWhatTheConsoleSendsItsEngine) {
    int deals[kDealsPerSet][kPackSize];
    CDealRandom random(kSeed);
    ShuffleDealSet(random, deals);
    CMatchFolder folder;
    int played = 0;
    for (int number = 1; number <= kDealsPerSet; ++number) {
        SCOPED_TRACE("deal " + std::to_string(number));
        const QString logs = folder.Path(QString::number(number));
        ASSERT_TRUE(QDir().mkpath(logs));
        CTableSettings settings;
        settings.m_strLogDir = logs;
        CGameRecord record;
        {
            CMatchTable table(settings);
            const QString sample = QStringLiteral(SAMPLE_ENGINE_PATH);
            const QString paths[kSeats] = {sample, sample, sample};
            ASSERT_EQ(table.PlayGame(GameOn(deals[number - 1], number, paths), record), kGamePlayed);
        }
        ASSERT_FALSE(record.HasFault()) << record.m_fault.m_strDetail;
        played += record.m_nDeclarer >= 0;

        static const char* const kNames[kSeats] = {"west", "south", "east"};
        for (int seat = 0; seat < kSeats; ++seat) {
            SCOPED_TRACE(kNames[seat]);
            QFile file(QDir(logs).filePath(QStringLiteral("table1-%1.log").arg(QLatin1String(kNames[seat]))));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            std::string table = file.readAll().toStdString();
            // The table's engine is told "Exit" when the table closes; the console's goes on to the next
            // deal of its match, or is told "Exit" after the ninth.
            ASSERT_TRUE(table.ends_with("Exit\n\n"));
            table.resize(table.size() - 6);
            const std::string console = ConsoleConversation(deals, record, seat);
            ASSERT_EQ(console.substr(0, table.size()), table);
            const std::string after = console.substr(table.size());
            EXPECT_TRUE(after.starts_with("INFO ") || after == "Exit\n\n") << after.substr(0, 40);
        }
    }
    EXPECT_GT(played, 0);
}

} // namespace
