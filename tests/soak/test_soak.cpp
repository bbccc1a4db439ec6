// The sample engine over many whole matches through the console: random deal sets, the engine in each
// seat, the two other seats played by the test's own random policy. Every deal ends, every score booked
// is the one the test works out from its own record, no answer of the engine is refused, and nothing is
// left behind: no child process, no open file.
#include "soak/soakmatch.h"
#include "support/children.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Eight matches of nine deals for each seat: 216 deals in all. In every fourth match the test's seats
// never follow, so that springs are scored too.
constexpr int kMatchesPerSeat = 8;
constexpr int kPassiveEvery = 4;

// Each seat's matches run in a fresh working directory, where the console keeps cards.dat and Gamelog.log.
class Soak : public ::testing::TestWithParam<int> {
public:
    Soak() : m_strOld(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~Soak() override { QDir::setCurrent(m_strOld); }

private:
    QTemporaryDir m_dir;
    QString m_strOld;
};

std::string SeatName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"West", "South", "East"};
    return kNames[info.param];
}

TEST_P(Soak, EveryDealEndsAndIsScoredAsRecorded) {
    const int engineSeat = GetParam();
    CSoakDlg dlg; // one console run: the handshake goes to the first match's engine only
    int deals = 0;
    int voided = 0;
    int declared = 0;
    int springs = 0;
    int filesAfterFirstMatch = 0;
    for (int match = 0; match < kMatchesPerSeat; ++match) {
        const std::uint32_t seed =
            1000u * static_cast<std::uint32_t>(engineSeat + 1) + static_cast<std::uint32_t>(match);
        const bool passive = match % kPassiveEvery == kPassiveEvery - 1;
        const CSoakResult result =
            PlaySoakMatch(dlg, QStringLiteral(SAMPLE_ENGINE_PATH), seed, engineSeat, passive);
        EXPECT_EQ(result.problems, std::vector<std::string>{}) << "deal set of seed " << seed;
        // The score boxes as the record books them, and no error box at all.
        EXPECT_EQ(dlg.messages, result.expectedMessages) << "deal set of seed " << seed;
        EXPECT_EQ(result.deals, kDealsPerSet);
        CEnginePipe::WaitForEnginesToEnd(); // the engine ends in the background after the match
        EXPECT_EQ(ChildProcesses(), std::vector<std::string>{});
        deals += result.deals;
        voided += result.voided;
        declared += result.engineDeclared;
        springs += result.springs;
        // Whatever the first match sets up once is in place by then; after that nothing may grow.
        if (match == 0)
            filesAfterFirstMatch = OpenFileDescriptors();
    }
    EXPECT_EQ(OpenFileDescriptors(), filesAfterFirstMatch);
    // Most deals are played out; the engine declares in some, and some score a spring.
    EXPECT_LT(voided, deals / 4);
    EXPECT_GT(declared, 0);
    EXPECT_GT(springs, 0);
    RecordProperty("deals", deals);
    RecordProperty("voided", voided);
    RecordProperty("engine_declared", declared);
    RecordProperty("springs", springs);
}

INSTANTIATE_TEST_SUITE_P(EngineSeat, Soak, ::testing::Values(0, 1, 2), SeatName);

} // namespace
