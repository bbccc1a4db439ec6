// A long run of the sample engine three times over at two tables: no fault, no engine process left, and
// no file descriptor more than before.
#include "engine/enginepipe.h"
#include "match/dealsource.h"
#include "match/runner.h"
#include "match/runtest.h"
#include "record/record.h"
#include "support/children.h"

#include <dirent.h>

namespace {

int OpenDescriptors() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr)
            ++count;
        closedir(fds);
    }
    return count;
}

TEST(MatchSoak, ThreeHundredGamesOfTheSampleEngine) {
    CMatchFolder folder;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    auto play = [&](const QStringList& args) {
        CRunOptions options;
        bool help = false;
        std::string error;
        ASSERT_TRUE(ParseRunOptions(args + SampleEngines({"a", "b", "c"}), options, help, error)) << error;
        std::vector<DealSetCodes> sets;
        ASSERT_TRUE(LoadDealSets(options, sets, error)) << error;
        CMatchRunner runner(options, std::move(sets), nullptr);
        EXPECT_EQ(runner.Run(out, out, nullptr), kExitDone);
    };
    // One game first, for what this process keeps once made: the thread that reads engines' standard
    // error, and its wakeup.
    play({"--seed", "1", "--shard", "1/27", "--out", folder.Path(QStringLiteral("first.jsonl"))});
    CEnginePipe::WaitForEnginesToEnd();
    const int before = OpenDescriptors();
    play({"--seed", "1", "--sets", "12", "--concurrency", "2", "--out",
          folder.Path(QStringLiteral("soak.jsonl"))});
    EXPECT_EQ(OpenDescriptors(), before);
    CEnginePipe::WaitForEnginesToEnd(); // released engines end in the background
    EXPECT_EQ(ChildProcesses(), std::vector<std::string>());
    std::fclose(out);

    int games = 0;
    for (const std::string& line : SortedLines(GameLines(folder.Read(QStringLiteral("soak.jsonl"))))) {
        CGameRecord record;
        ASSERT_TRUE(ParseRecordLine(line, record));
        ++games;
        EXPECT_FALSE(record.HasFault()) << line;
        EXPECT_EQ(record.m_aScores[0] + record.m_aScores[1] + record.m_aScores[2], 0) << line;
    }
    EXPECT_EQ(games, 12 * 27);
}

} // namespace
