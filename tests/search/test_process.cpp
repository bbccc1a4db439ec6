// The search engine as a child process: its options, and a soak of the karvelon-match program with it
// against the sample engine, one search engine at a playout budget and one at a time budget, with no
// fault in any game.
#include "record/header.h"
#include "record/record.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr int kWaitMs = 120000; // only a deadline against a hung process; nothing here is timed

struct CRun {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// Starts the program, writes all of `input` and then closes its standard input so the child reads
// end of file after the last line. Output is read only once the process has ended; on a hang it is
// killed and reaped, a failure is added, and the run comes back with nExit -1 and empty streams.
CRun RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    CRun run;
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
        return run;
    }
    // A crash or a kill gives -1, so it cannot be mistaken for a real exit code.
    run.nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.strOut = process.readAllStandardOutput().toStdString();
    run.strErr = process.readAllStandardError().toStdString();
    return run;
}

TEST(SearchEngineProcess, RefusesOptionsItDoesNotKnow) {
    const std::pair<QStringList, std::string> cases[] = {
        {{"--fast"}, "unknown option --fast"},
        {{"--playouts"}, "--playouts needs a value"},
        {{"--playouts", "0"}, "--playouts: \"0\" is not a whole number from 1 to 100000000"},
        {{"--think-ms", "-5"}, "--think-ms: \"-5\" is not a whole number from 1 to 1000000"},
        {{"--seed", "x"}, "--seed: \"x\" is not a whole number from 0 to 9223372036854775807"},
    };
    // Each refused option must give exit status 2, exactly one line on standard error (the program
    // name, the message and the help hint), and nothing on standard output.
    for (const auto& [args, says] : cases) {
        const CRun run = RunProgram(QStringLiteral(SEARCH_ENGINE_PATH), args);
        EXPECT_EQ(run.nExit, 2) << args.join(' ').toStdString();
        EXPECT_EQ(run.strErr, "karvelon-search-engine: " + says + " (see --help)\n");
        EXPECT_EQ(run.strOut, "");
    }
}

TEST(SearchEngineProcess, AnswersEachLineOnceAndEndsOnExit) {
    // The second "PLAY WHAT" comes after "Exit", so an answer to it would show that the engine
    // read on past Exit.
    const CRun run = RunProgram(QStringLiteral(SEARCH_ENGINE_PATH), {"--playouts", "20", "--seed", "4"},
                                "KARVELONVER 1.0\nINFO 1,4,1,9,9,3150\n"
                                "DEAL B53,51,46,42,39,35,30,27,24,20,17,13,11,8,5,2,0\nBID A3\n"
                                "LEFTOVER A7,33,52\nPLAY A1\nPLAY WHAT\nExit\nPLAY WHAT\n");
    EXPECT_EQ(run.nExit, 0);
    std::istringstream out(run.strOut);
    std::string line;
    int acks = 0;
    // Counts the leading "OK" lines: one for each of the six lines before the first "PLAY WHAT".
    // The loop stops at the first other line, which must be South's play.
    while (std::getline(out, line) && line == "OK")
        ++acks;
    EXPECT_EQ(acks, 6);
    EXPECT_EQ(line.rfind("PLAY B", 0), 0u) << line;
    EXPECT_FALSE(std::getline(out, line)) << "an answer after Exit: " << line;
}

// Three hundred games, each engine in every seat: the search engine at 40 playouts, again at 3 ms an
// answer, and the sample engine.
TEST(SearchEngineProcess, AMatchAgainstTheSampleEngineHasNoFault) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes a shell script that execs the engine with fixed options, so one path on the match's
    // command line stands for an engine with its options. The permissions let only the owner read,
    // write and run it.
    auto launcher = [&](const char* name, const char* options) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The options go in unquoted, so the shell splits "--playouts 40 --seed 3" into separate
        // arguments; only the engine path is quoted.
        file.write(QByteArray("#!/bin/sh\nexec '" SEARCH_ENGINE_PATH "' ") + options + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    const QString counted = launcher("counted.sh", "--playouts 40 --seed 3");
    const QString timed = launcher("timed.sh", "--think-ms 3");
    const QString record = folder.filePath(QStringLiteral("soak.jsonl"));
    const CRun run =
        RunProgram(QStringLiteral(MATCH_PATH),
                   {"--quiet", "--seed", "22", "--sets", "11", "--concurrency", "2", "--out", record,
                    "counted=" + counted, "timed=" + timed, QStringLiteral("sample=" SAMPLE_ENGINE_PATH)});
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int games = 0;
    while (!file.atEnd()) {
        const std::string line = file.readLine().toStdString();
        // Header lines are skipped, and every other line must parse as a game record or the test
        // stops.
        if (IsHeaderLine(line))
            continue;
        CGameRecord game;
        std::string why;
        ASSERT_TRUE(ParseRecordLine(line, game, why)) << why;
        ++games;
        EXPECT_FALSE(game.HasFault()) << line;
        EXPECT_EQ(game.m_aScores[0] + game.m_aScores[1] + game.m_aScores[2], 0) << line;
    }
    // 11 sets at 27 games a set, 297 games in all.
    EXPECT_EQ(games, 11 * 27);
}

} // namespace
