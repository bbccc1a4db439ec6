// The readers of match records take and refuse the same lines with the same words: standings, --resume and
// the viewer's loading of a record (each a program of its own). Numbers that are no whole numbers in their
// field's range and games that are not their header's match are refused by each alike; a line longer
// than any record holds is refused without being read whole, under a memory limit; what is no regular
// file is never opened; a last line without its line end is a cut line.
#include "match/runtest.h"
#include "record/recordfile.h"

#include <QFile>

#include <sys/stat.h>

#include <sstream>

namespace {

// A memory limit of the address space far below what reading a long line whole would take, and enough for
// a Qt program: left out in a sanitized build, whose shadow memory alone is far larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif
#else
constexpr bool kLimitMemory = true;
#endif
constexpr long long kMemoryLimitBytes = 160LL << 20;

// A program run in `folder`, under the memory limit when there is one.
CRun RunLimited(const QString& program, const QStringList& args, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (kLimitMemory)
        process.start(QStringLiteral("prlimit"), QStringList{QStringLiteral("--as=%1").arg(kMemoryLimitBytes),
                                                             QStringLiteral("--"), program} +
                                                     args);
    else
        process.start(program, args);
    CRun run;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end";
        return run;
    }
    run.m_nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.m_strOut = process.readAllStandardOutput().toStdString();
    run.m_strErr = process.readAllStandardError().toStdString();
    return run;
}

// What the viewer makes of a record.
std::string ViewerLoads(const QString& folder, const QString& record) {
    return RunLimited(QStringLiteral(VIEW_LOAD_RECORD_PATH), {record}, folder).m_strOut;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    return lines;
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

// `line` with its first `from` replaced by `to`; the test fails when there is none.
std::string Replaced(std::string line, const std::string& from, const std::string& to) {
    const std::size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? line : line.replace(at, from.size(), to);
}

// A match of x, y and z on the deals of seed 1, one set in three seatings: 27 games after the header, game
// k on line k + 2, in the folder as m.jsonl.
class RecordReaders : public ::testing::Test {
protected:
    void SetUp() override {
        const CRun run = RunMatch(Args(), m_folder.Path(QString()));
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
        m_lines = Lines(m_folder.Read(QStringLiteral("m.jsonl")));
        ASSERT_EQ(m_lines.size(), 28u);
    }

    static QStringList Args() {
        return QStringList{"--seed", "1", "--quiet", "--out", "m.jsonl"} + SampleEngines({"x", "y", "z"});
    }

    CMatchFolder m_folder;
    std::vector<std::string> m_lines;
};

// The line numbers and words each reader gives; standings and --resume say the same. The played card of
// game 2 is its first play's first card.
TEST_F(RecordReaders, RefuseTheSameLinesAlike) {
    const std::string& game2 = m_lines[3];
    // Game 2's line with the number `pattern` captures replaced by `to`.
    auto replacedNumber = [&](const char* pattern, const char* to) {
        const QRegularExpressionMatch found =
            QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromStdString(game2));
        EXPECT_TRUE(found.hasMatch()) << pattern;
        std::string line = game2;
        return line.replace(found.capturedStart(1), found.capturedLength(1), to);
    };
    // Game 9 is deal 4 in the first seating, as game 0 is deal 1; both open with West's bid.
    const std::string deal4As1 =
        Replaced(Replaced(m_lines[10], "\"game\":9,", "\"game\":0,"), "\"deal\":4,", "\"deal\":1,");
    struct CCase {
        const char* m_szName;
        int m_nLine; // of the file, from 1
        std::string m_strText;
        std::string m_strWhy;
    };
    const std::string notAGame = "not a game record: ";
    const std::string notOfMatch = " is not a game of this match: ";
    const std::string game = "\"game\" is out of range: not a whole number from 0 to 2147483647";
    const std::string cardCode = "a card of a play is out of range: not a whole number from 0 to 53";
    const CCase cases[] = {
        {"GameHuge", 4, Replaced(game2, "\"game\":2,", "\"game\":1e30,"), notAGame + game},
        {"GameFraction", 4, Replaced(game2, "\"game\":2,", "\"game\":0.5,"), notAGame + game},
        {"GameBeyondInt", 4, Replaced(game2, "\"game\":2,", "\"game\":2147483648,"), notAGame + game},
        {"CardHuge", 4, replacedNumber(R"("plays":\[\[[0-2],\[([0-9]+))", "1e30"), notAGame + cardCode},
        {"CardFraction", 4, replacedNumber(R"("plays":\[\[[0-2],\[([0-9]+))", "0.4"), notAGame + cardCode},
        {"BidMsHuge", 4, replacedNumber(R"("bid_ms":\[([0-9]+))", "1e18"),
         notAGame + "a think time of bid_ms is out of range: not a whole number from 0 to 2147483647"},
        {"HandCard54", 4, replacedNumber(R"("hands":\[\[([0-9]+))", "54"),
         notAGame + "a card of the hands is out of range: not a whole number from 0 to 53"},
        {"EngineNotOfTheMatch", 2,
         Replaced(m_lines[1], R"("engines":["x","y","z"])", R"("engines":["x","y","zz"])"),
         "game 0" + notOfMatch + "its engines are x, y, zz: zz is not an engine of the match"},
        {"EngineTwice", 2, Replaced(m_lines[1], R"("engines":["x","y","z"])", R"("engines":["x","x","z"])"),
         "game 0" + notOfMatch + "its engines are x, x, z: x sits in two seats"},
        {"DealRelabelled", 2, deal4As1,
         "game 0" + notOfMatch + "its cards are not set 1, deal 1 of this match's deals"},
        {"IndexBeyondTheMatch", 28, Replaced(m_lines[27], "\"game\":26,", "\"game\":27,"),
         "game 27" + notOfMatch + "the match has 27 games"},
        {"IndexOfAnotherGame", 6, Replaced(m_lines[5], "\"game\":4,", "\"game\":5,"),
         "game 5" + notOfMatch +
             "its group, set, deal and seating are 0, 1, 2, 1, but game 5 is group 0, set 1, deal 2, seating "
             "2"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<std::string> lines = m_lines;
        lines[static_cast<std::size_t>(c.m_nLine - 1)] = c.m_strText;
        const std::string record = Text(lines);
        m_folder.Write(QStringLiteral("r.jsonl"), record);
        const std::string says =
            "karvelon-match: r.jsonl, line " + std::to_string(c.m_nLine) + ": " + c.m_strWhy + "\n";

        const CRun standings = RunMatch({"standings", "r.jsonl"}, m_folder.Path(QString()));
        EXPECT_EQ(standings.m_nExit, 2);
        EXPECT_EQ(standings.m_strErr, says);
        QStringList resume = Args();
        resume.replaceInStrings(QStringLiteral("m.jsonl"), QStringLiteral("r.jsonl"));
        const CRun resumed = RunMatch(resume + QStringList{"--resume"}, m_folder.Path(QString()));
        EXPECT_EQ(resumed.m_nExit, 2);
        EXPECT_EQ(resumed.m_strErr, says);
        EXPECT_EQ(m_folder.Read(QStringLiteral("r.jsonl")), record);
        const std::string why =
            c.m_strWhy.starts_with(notAGame) ? c.m_strWhy.substr(notAGame.size()) : c.m_strWhy;
        EXPECT_EQ(ViewerLoads(m_folder.Path(QString()), QStringLiteral("r.jsonl")),
                  std::to_string(c.m_nLine - 2) + " games\nstops at line " + std::to_string(c.m_nLine) +
                      ": " + why + "\n");
    }

    // A game there twice: standings and the viewer name where it was first; --resume too.
    std::vector<std::string> twice = m_lines;
    twice.push_back(m_lines[4]);
    m_folder.Write(QStringLiteral("r.jsonl"), Text(twice));
    const std::string again = "r.jsonl, line 29: game 3 is there already, at r.jsonl, line 5\n";
    EXPECT_EQ(RunMatch({"standings", "r.jsonl"}, m_folder.Path(QString())).m_strErr,
              "karvelon-match: " + again);
    QStringList resume = Args();
    resume.replaceInStrings(QStringLiteral("m.jsonl"), QStringLiteral("r.jsonl"));
    EXPECT_EQ(RunMatch(resume + QStringList{"--resume"}, m_folder.Path(QString())).m_strErr,
              "karvelon-match: " + again);
    EXPECT_EQ(ViewerLoads(m_folder.Path(QString()), QStringLiteral("r.jsonl")),
              "27 games\nstops at line 29: game 3 is there already, at r.jsonl, line 5\n");
}

// A 64 MiB line, and a record that is no regular file: each reader refuses it at once, reading no more of
// the line than the cap, under a memory limit far below the line's size.
TEST_F(RecordReaders, RefuseALongLineAndWhatIsNoFileWithoutReadingThem) {
    std::string record = m_lines[0] + m_lines[1];
    record += "{\"game\":1,\"engines\":\"" + std::string(64 << 20, 'x') + "\"}\n";
    m_folder.Write(QStringLiteral("r.jsonl"), record);
    record.clear();
    const std::string says = std::string("r.jsonl, line 3: ") + kTextLongLine + "\n";
    const CRun standings =
        RunLimited(QStringLiteral(MATCH_PATH), {"standings", "r.jsonl"}, m_folder.Path(QString()));
    EXPECT_EQ(standings.m_nExit, 2);
    EXPECT_EQ(standings.m_strErr, "karvelon-match: " + says);
    QStringList resume = Args();
    resume.replaceInStrings(QStringLiteral("m.jsonl"), QStringLiteral("r.jsonl"));
    const CRun resumed =
        RunLimited(QStringLiteral(MATCH_PATH), resume + QStringList{"--resume"}, m_folder.Path(QString()));
    EXPECT_EQ(resumed.m_nExit, 2);
    EXPECT_EQ(resumed.m_strErr, "karvelon-match: " + says);
    EXPECT_EQ(ViewerLoads(m_folder.Path(QString()), QStringLiteral("r.jsonl")),
              std::string("1 games\nstops at line 3: ") + kTextLongLine + "\n");

    // A device without end, a pipe no one writes to, a folder: refused by what they are, never opened.
    ASSERT_EQ(mkfifo(m_folder.Path(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600), 0);
    QDir(m_folder.Path(QString())).mkdir(QStringLiteral("folder"));
    for (const char* path : {"/dev/zero", "pipe", "folder"}) {
        SCOPED_TRACE(path);
        const std::string what = std::string(path) == "folder" ? kTextFolderRecord : kTextNotRegularRecord;
        const CRun run =
            RunLimited(QStringLiteral(MATCH_PATH), {"standings", path}, m_folder.Path(QString()));
        EXPECT_EQ(run.m_nExit, 2);
        EXPECT_EQ(run.m_strErr, "karvelon-match: " + std::string(path) + ": " + what + "\n");
        EXPECT_EQ(ViewerLoads(m_folder.Path(QString()), QString::fromLatin1(path)),
                  "cannot read: " + what + "\n");
    }
}

// A last line without its line end is a cut line: standings refuse it, a whole game on it too, and so a
// file of one word; --resume drops it and plays its game again, ending with the whole record.
TEST_F(RecordReaders, ACutLastLineIsSaidAsSuch) {
    const std::string whole = Text(m_lines);
    for (const std::string& cut : {whole.substr(0, whole.size() - 1), whole.substr(0, whole.size() - 40)}) {
        m_folder.Write(QStringLiteral("r.jsonl"), cut);
        const CRun standings = RunMatch({"standings", "r.jsonl"}, m_folder.Path(QString()));
        EXPECT_EQ(standings.m_nExit, 2);
        EXPECT_EQ(standings.m_strErr,
                  std::string("karvelon-match: r.jsonl, line 28: ") + kTextCutLine + "\n");
    }
    m_folder.Write(QStringLiteral("g.jsonl"), "garbage");
    const CRun garbage = RunMatch({"standings", "g.jsonl"}, m_folder.Path(QString()));
    EXPECT_EQ(garbage.m_nExit, 2);
    EXPECT_EQ(garbage.m_strErr, std::string("karvelon-match: g.jsonl, line 1: ") + kTextCutLine + "\n");

    QStringList resume = Args();
    resume.replaceInStrings(QStringLiteral("m.jsonl"), QStringLiteral("r.jsonl"));
    const CRun resumed = RunMatch(resume + QStringList{"--resume"}, m_folder.Path(QString()));
    EXPECT_EQ(resumed.m_nExit, 0) << resumed.m_strErr;
    EXPECT_EQ(WithoutTimes(m_folder.Read(QStringLiteral("r.jsonl"))), WithoutTimes(whole));
}

} // namespace
