// Every program's command line as its user meets it, run as the real programs: --help and --version
// answer on standard output with exit code 0, without a display too (the windows answer them before they
// need one); a usage error is one line on standard error that says to see --help, with exit code 2; a
// near miss of an option names the option meant.
#include "cli/commandline.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CProgram {
    const char* m_szTest;
    const char* m_szName; // as --version names it
    const char* m_szPath;
    QStringList m_command; // the subcommand, if any
    QString m_strNearMiss; // an option mistyped
    std::string m_strMeant;
    bool m_bWindow = false; // needs a display for anything but --help and --version
};

const CProgram kPrograms[] = {
    {"Match", "karvelon-match", KARVELON_MATCH_PATH, {}, "--set", "--sets"},
    {"MatchStandings", "karvelon-match", KARVELON_MATCH_PATH, {"standings"}, "--mixd", "--mixed"},
    {"MatchTokens", "karvelon-match", KARVELON_MATCH_PATH, {"tokens"}, "--hlep", "--help"},
    {"DealsGenerate", "karvelon-deals", KARVELON_DEALS_PATH, {"generate"}, "--set", "--sets"},
    {"DealsDecode", "karvelon-deals", KARVELON_DEALS_PATH, {"decode"}, "--kye", "--key"},
    {"Keys", "karvelon-keys", KARVELON_KEYS_PATH, {}, "--ot", "--out"},
    {"Seat", "karvelon-seat", KARVELON_SEAT_PATH, {}, "--conect", "--connect"},
    {"SampleEngine", "karvelon-sample-engine", KARVELON_SAMPLE_ENGINE_PATH, {}, "--verison", "--version"},
    {"SearchEngine", "karvelon-search-engine", KARVELON_SEARCH_ENGINE_PATH, {}, "--playout", "--playouts"},
    {"Viewer", "karvelon-view", KARVELON_VIEW_PATH, {}, "--folow", "--follow", true},
    {"Console", "karvelon", KARVELON_PATH, {}, "--hepl", "--help", true},
};

void PrintTo(const CProgram& program, std::ostream* out) { *out << program.m_szTest; }

struct CRun {
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

// The program with no display to open a window on, unless `offscreen`; nothing on its standard input.
CRun RunProgram(const CProgram& program, const QStringList& args, bool offscreen = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // A desktop session's own folder, which Qt looks for once it has a platform.
    QTemporaryDir runtime;
    if (offscreen) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(program.m_szPath), program.m_command + args);
    process.closeWriteChannel();
    CRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.m_szName << " did not end";
        return run;
    }
    run.m_nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.m_strOut = process.readAllStandardOutput().toStdString();
    run.m_strErr = process.readAllStandardError().toStdString();
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CommandLine : public ::testing::TestWithParam<CProgram> {};

TEST_P(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    const CProgram& program = GetParam();
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const CRun run = RunProgram(program, {QString::fromLatin1(help)});
        EXPECT_EQ(run.m_nExit, kExitDone) << run.m_strErr;
        EXPECT_EQ(
            QString::fromStdString(run.m_strOut).indexOf(QStringLiteral("usage:"), 0, Qt::CaseInsensitive), 0)
            << run.m_strOut;
        EXPECT_NE(run.m_strOut.find(program.m_szName), std::string::npos) << run.m_strOut;
        // Every help lists the exit codes it can give, in the words of the one table.
        EXPECT_NE(run.m_strOut.find("\nExit codes:\n"), std::string::npos) << run.m_strOut;
        for (int code : {kExitDone, kExitBadUsage})
            EXPECT_NE(run.m_strOut.find(Lines(ExitCodesText({code}))[1] + "\n"), std::string::npos) << code;
        EXPECT_EQ(run.m_strErr, "");
    }
    const CRun version = RunProgram(program, {QStringLiteral("--version")});
    EXPECT_EQ(version.m_nExit, kExitDone) << version.m_strErr;
    EXPECT_EQ(version.m_strOut, std::string(program.m_szName) + " " + PROJECT_VERSION_TEXT + "\n");
    EXPECT_EQ(version.m_strErr, "");
}

TEST_P(CommandLine, AUsageErrorIsOneLine) {
    const CProgram& program = GetParam();
    struct Case {
        QString option;
        std::string says;
    };
    const Case cases[] = {
        {QStringLiteral("--no-such-option"), "unknown option --no-such-option (see --help)"},
        {program.m_strNearMiss, "unknown option " + program.m_strNearMiss.toStdString() + ", did you mean " +
                                    program.m_strMeant + "? (see --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        const CRun run = RunProgram(program, {c.option}, program.m_bWindow);
        EXPECT_EQ(run.m_nExit, kExitBadUsage);
        EXPECT_EQ(run.m_strOut, "");
        const std::vector<std::string> lines = Lines(run.m_strErr);
        ASSERT_EQ(lines.size(), 1u) << run.m_strErr;
        EXPECT_TRUE(lines[0].starts_with(std::string(program.m_szName) + ": ")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(c.says)) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<CProgram>& info) {
                             return std::string(info.param.m_szTest);
                         });

// The option meant: the only one a word begins, else one a slip or two away (a short word one slip), with
// any number of dashes; nothing for a word near none, or begun by several.
TEST(NearestWord, NamesTheOptionMeant) {
    const std::vector<std::string> known = {"--seed", "--sets", "--seatings", "--out", "--timeout", "--help"};
    struct Case {
        const char* given;
        const char* meant;
    };
    const Case cases[] = {
        {"--set", "--sets"},
        {"--seatngs", "--seatings"},
        {"--tiemout", "--timeout"},
        {"-seed", "--seed"},
        {"--ot", "--out"},
        {"--timout", "--timeout"},
        {"--se", ""},
        {"--xyz", ""},
        {"--seedling", ""},
        {"--", ""},
        {"--outs", "--out"},
        {"--hepl", "--help"},
        {"--timeouts", "--timeout"},
        {"--o", "--out"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestWord(c.given, known), c.meant) << c.given;
    EXPECT_EQ(UnknownOption("--set", known), "unknown option --set, did you mean --sets?");
    EXPECT_EQ(UnknownOption("--xyz", known), "unknown option --xyz");
}

} // namespace
