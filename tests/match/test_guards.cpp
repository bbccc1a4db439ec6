// What keeps a run's record true to its match, through the karvelon-match program: the files an engine
// is made of fingerprinted, one run writing a record at a time, and an engine that cannot play stopping
// the run instead of losing every game.
#include "match/runtest.h"
#include "support/children.h"

#include <QThread>

#include <csignal>

namespace {

// A run of `args`, started and left running.
class CRunning {
public:
    CRunning(const QStringList& args, const QString& folder) {
        m_process.setWorkingDirectory(folder);
        m_process.start(QStringLiteral(MATCH_PATH), args);
    }
    ~CRunning() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
};

// Waits, boundedly, until `done` holds or the run has ended.
template <typename Done> bool AwaitWhileRunning(QProcess& process, Done done) {
    for (int tries = 0; tries < 6000 && !done(); ++tries) {
        if (process.state() != QProcess::Running)
            return done();
        QThread::msleep(10);
    }
    return done();
}

struct CChangeCase {
    const char* m_szName;
    const char* m_szFile; // changed between the run and its resume, in the engine's folder
    std::string m_strSays;
};

class FileChange : public ::testing::TestWithParam<CChangeCase> {};

// An interpreter's script, a file of files= and a file in a folder of files= are the engine: a resume after
// one of them changed is refused, naming it, and the record is left as it was. A file the engine writes,
// named by an argument but not there when the match began, is not compared; nor is anything in a record
// begun before files were fingerprinted.
TEST_P(FileChange, ResumeNamesTheFile) {
    CMatchFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("eng/models/deep"))));
    folder.Write(QStringLiteral("eng/bot.sh"), "echo started >> \"$1\"\nexec '" SAMPLE_ENGINE_PATH "'\n");
    folder.Write(QStringLiteral("eng/weights.bin"), "weights 1\n");
    folder.Write(QStringLiteral("eng/models/a.bin"), "a 1\n");
    folder.Write(QStringLiteral("eng/models/deep/b.bin"), "b 1\n");
    const QStringList args = QStringList{"--seed",
                                         "1",
                                         "--shard",
                                         "1/27",
                                         "--quiet",
                                         "--engine",
                                         "name=x",
                                         "cmd=sh",
                                         "args=bot.sh out.log",
                                         "dir=eng",
                                         "files=weights.bin",
                                         "files=models"} +
                             SampleEngines({"a", "b"});
    const CRun first = RunMatch(args, folder.Path(QString()));
    ASSERT_EQ(first.m_nExit, 0) << first.m_strErr;
    const std::string record = folder.Read(QStringLiteral("match.jsonl"));
    EXPECT_NE(record.find(R"("files":["weights.bin","models"],"fingerprints":[{"path":"bot.sh","sha256":")"),
              std::string::npos)
        << record.substr(0, record.find('\n'));
    EXPECT_NE(record.find(R"({"path":"models","sha256":")"), std::string::npos);
    EXPECT_EQ(record.find(R"({"path":"out.log")"), std::string::npos) << "a file not there at the start";
    ASSERT_FALSE(folder.Read(QStringLiteral("eng/out.log")).empty());
    const CRun same = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
    EXPECT_EQ(same.m_nExit, 0) << same.m_strErr;

    const QString changed = QStringLiteral("eng/") + QLatin1String(GetParam().m_szFile);
    folder.Write(changed, folder.Read(changed) + "# changed\n");
    const CRun resume = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
    EXPECT_EQ(resume.m_nExit, 2);
    EXPECT_NE(
        resume.m_strErr.find("match.jsonl, line 1: the record is of another match: " + GetParam().m_strSays),
        std::string::npos)
        << resume.m_strErr;
    EXPECT_EQ(folder.Read(QStringLiteral("match.jsonl")), record);

    // The same record as one begun before files were fingerprinted goes on.
    std::string older = record;
    const std::size_t from = older.find(",\"fingerprints\":[");
    older.erase(from, older.find("}]", from) + 2 - from);
    folder.Write(QStringLiteral("match.jsonl"), older);
    const CRun old = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
    EXPECT_EQ(old.m_nExit, 0) << old.m_strErr;
}

INSTANTIATE_TEST_SUITE_P(
    Engines, FileChange,
    ::testing::Values(CChangeCase{"ScriptArgument", "bot.sh", "engine x's file bot.sh has changed"},
                      CChangeCase{"FilesFile", "weights.bin", "engine x's file weights.bin has changed"},
                      CChangeCase{"FileInAFolder", "models/deep/b.bin",
                                  "engine x's folder models has changed"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

// While a run writes a record, a second run on it refuses at once, naming the first's process and host,
// whether it would begin the record or go on with it, and the record stays byte for byte as it was;
// standings of it say it is being written. A run killed outright leaves no lock behind.
TEST(MatchLock, ASecondRunOnARecordRefusesAndLeavesItAsItWas) {
    CMatchFolder folder;
    const std::string go = folder.Path(QStringLiteral("go")).toStdString();
    // Its first start waits until the test lets it go.
    const QString gate =
        folder.Launcher(QStringLiteral("gate"),
                        "while [ ! -e '" + go + "' ]; do sleep 0.05; done\nexec '" SAMPLE_ENGINE_PATH "'\n");
    const QStringList args =
        QStringList{"--seed", "1", "--shard", "1/9", "--start-timeout", "600", "--quiet", "gate=" + gate} +
        SampleEngines({"a", "b"});
    CRunning first(args, folder.Path(QString()));
    ASSERT_TRUE(first.Process().waitForStarted());
    ASSERT_TRUE(AwaitWhileRunning(first.Process(), [&] {
        return QFile::exists(folder.Path(QStringLiteral("match.jsonl.lock"))) &&
               folder.Read(QStringLiteral("match.jsonl")).ends_with("\n");
    })) << "the first run did not begin its record";
    const std::string record = folder.Read(QStringLiteral("match.jsonl"));
    const std::string holder = "match.jsonl is being written by another run (process " +
                               std::to_string(first.Process().processId()) + " on ";

    for (const QStringList& more : {QStringList{}, QStringList{"--resume"}}) {
        const CRun second = RunMatch(args + more, folder.Path(QString()));
        EXPECT_EQ(second.m_nExit, 2) << more.join(' ').toStdString();
        EXPECT_NE(second.m_strErr.find(holder), std::string::npos) << second.m_strErr;
        EXPECT_EQ(folder.Read(QStringLiteral("match.jsonl")), record);
    }
    const CRun standings = RunMatch({"standings", "match.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(standings.m_nExit, 0) << standings.m_strErr;
    EXPECT_NE(standings.m_strErr.find(holder), std::string::npos) << standings.m_strErr;
    EXPECT_EQ(Count(standings.m_strErr, "\n"), 1) << standings.m_strErr;

    ::kill(static_cast<pid_t>(first.Process().processId()), SIGKILL);
    ASSERT_TRUE(first.Process().waitForFinished(60000));
    folder.Write(QStringLiteral("go"), "");
    const CRun resumed = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
    ASSERT_EQ(resumed.m_nExit, 0) << resumed.m_strErr;
    EXPECT_EQ(Count(GameLines(folder.Read(QStringLiteral("match.jsonl"))), "\n"), 3);
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl.lock"))));
    EXPECT_EQ(RunMatch({"standings", "match.jsonl"}, folder.Path(QString())).m_strErr, "");
}

struct CBrokenCase {
    const char* m_szName;
    QStringList m_args;
    bool m_bLogs;
};

class BrokenEngine : public ::testing::TestWithParam<CBrokenCase> {};

// An engine that ends at its start each time (a Python engine without its module, say) stops the run
// after its first three games with exit 3, quoting what it wrote on standard error, kept or not; its fault
// lines say where standard error would be kept. Nothing but its failures was played: no record is left.
TEST_P(BrokenEngine, StopsTheRunWithItsErrorLine) {
    CMatchFolder folder;
    const QString bad =
        folder.Launcher(QStringLiteral("bad"), "echo \"bot.py: No module named 'karvelon'\" >&2\nexit 1\n");
    const CRun run =
        RunMatch(QStringList{"--seed", "1", "bad=" + bad} + GetParam().m_args + SampleEngines({"a", "b"}),
                 folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, 3) << run.m_strErr;
    EXPECT_NE(
        run.m_strErr.find("karvelon-match: engine bad failed each of its first 3 games before its first "
                          "answer (the last: crash: exited with code 1 at KARVELONVER 1.0): the run "
                          "stops; mend it and run again, or give --keep-going to play on\n"),
        std::string::npos)
        << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(std::string("the last lines of its standard error") +
                                (GetParam().m_bLogs ? ":" : " (--logs DIR keeps all of it):") +
                                "\n    bot.py: No module named 'karvelon'\n"),
              std::string::npos)
        << run.m_strErr;
    EXPECT_GE(Count(run.m_strErr, "fault in game"), 3);
    EXPECT_EQ(Count(run.m_strErr, "(--logs DIR keeps its standard error)"),
              GetParam().m_bLogs ? 0 : Count(run.m_strErr, "fault in game"));
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl"))));
}

INSTANTIATE_TEST_SUITE_P(Runs, BrokenEngine,
                         ::testing::Values(CBrokenCase{"WithoutLogs", {"--quiet"}, false},
                                           CBrokenCase{"WithLogs", {"--quiet", "--logs", "."}, true},
                                           CBrokenCase{
                                               "TwoTables", {"--quiet", "--concurrency", "2"}, false}),
                         [](const auto& info) { return std::string(info.param.m_szName); });

// --keep-going plays the whole match as before, every game of the broken engine a fault; an engine that
// failed only some of its first games plays on without it.
TEST(MatchBrokenEngine, KeepGoingOrAnEngineThatStartsLatePlaysOn) {
    CMatchFolder folder;
    const QString bad = folder.Launcher(QStringLiteral("bad"), "echo broken >&2\nexit 1\n");
    const QString late = folder.Launcher(
        QStringLiteral("late"),
        "n=$(cat \"$0.n\" 2>/dev/null || echo 0)\necho $((n + 1)) > \"$0.n\"\n"
        "if [ $n -lt 2 ]; then echo 'not yet' >&2; exit 1; fi\nexec '" SAMPLE_ENGINE_PATH "'\n");
    const QStringList others = SampleEngines({"a", "b"});
    const CRun going = RunMatch(
        QStringList{"--seed", "1", "--quiet", "--keep-going", "--out", "going.jsonl", "bad=" + bad} + others,
        folder.Path(QString()));
    EXPECT_EQ(going.m_nExit, 0) << going.m_strErr;
    EXPECT_EQ(Count(folder.Read(QStringLiteral("going.jsonl")), R"("kind":"crash")"), 27);
    EXPECT_NE(going.m_strOut.find("crash 27"), std::string::npos) << going.m_strOut;

    const CRun later =
        RunMatch(QStringList{"--seed", "1", "--quiet", "--out", "late.jsonl", "late=" + late} + others,
                 folder.Path(QString()));
    EXPECT_EQ(later.m_nExit, 0) << later.m_strErr;
    EXPECT_EQ(Count(folder.Read(QStringLiteral("late.jsonl")), R"("kind":"crash")"), 2);
}

// An engine that never answers its first line (an answer never flushed) is the same case, and the
// progress line shows no time left made of start-up timeouts alone.
TEST(MatchBrokenEngine, AnEngineSilentAtItsStartStopsTheRun) {
    CMatchFolder folder;
    const QString silent = folder.Launcher(QStringLiteral("silent"), "exec sleep 60\n");
    const CRun run = RunMatch(QStringList{"--seed", "1", "--start-timeout", "0.3", "silent=" + silent} +
                                  SampleEngines({"a", "b"}),
                              folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, 3) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find("engine silent failed each of its first 3 games before its first answer (the "
                                "last: timeout: no answer to KARVELONVER 1.0 within 0.3 s of its start)"),
              std::string::npos)
        << run.m_strErr;
    EXPECT_NE(
        run.m_strErr.find("\nan answer the engine does not flush never arrives\nit wrote nothing on its "
                          "standard error\n"),
        std::string::npos)
        << run.m_strErr;
    const std::size_t progress = run.m_strErr.rfind("games 3 of 27, ");
    ASSERT_NE(progress, std::string::npos) << run.m_strErr;
    const std::string line = run.m_strErr.substr(progress, run.m_strErr.find('\n', progress) - progress);
    EXPECT_NE(line.find(" ? left"), std::string::npos) << line;
}

} // namespace
