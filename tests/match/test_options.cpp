// The runner's command line read in this process: every option of the table in the usage text, and an
// engine given as --engine words or as an engines file's object read alike and refused alike.
#include "match/engineentry.h"
#include "match/matchtest.h"
#include "match/options.h"

#include <QDir>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Each parameter is one option name from RunOptionNames(), so adding an option to that table adds
// a test that fails until the usage text names it.
class RunOptionUsage : public ::testing::TestWithParam<std::string> {};

// The option as a word of its own: "--sprt" inside "--sprt-delta" does not count.
TEST_P(RunOptionUsage, NamesTheOption) {
    const std::string usage = UsageText();
    const std::string& name = GetParam();
    bool named = false;
    // Scans every occurrence of the name and stops at the first one that is not the start of a
    // longer option, so a later standalone mention still counts when an earlier one is only a
    // prefix.
    for (std::size_t at = usage.find(name); at != std::string::npos && !named;
         at = usage.find(name, at + 1)) {
        // The end of the text counts as a line end, so a name that closes the usage text is still
        // a whole word.
        const char after = at + name.size() < usage.size() ? usage[at + name.size()] : '\n';
        // Only '-' or a lowercase letter continues a name. "--sprt" followed by "-delta" is
        // rejected, while "--seed" followed by a space, '=' or a digit counts.
        named = !(after == '-' || (after >= 'a' && after <= 'z'));
    }
    EXPECT_TRUE(named) << name << " is not in the usage text:\n" << usage;
}

// Strips the two leading dashes and turns the rest into a gtest-legal test name: "--sprt-delta"
// becomes "sprt_delta". Gtest names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RunOptionUsage, ::testing::ValuesIn(RunOptionNames()), [](const auto& info) {
    std::string name = info.param.substr(2);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// Three engines besides the one under test, and the deals, so only the engine decides.
const QStringList kOthers = {"--seed", "1", "a=/bin/true", "b=/bin/true", "c=/bin/true"};
// Thirty-two characters, the least the WeakToken case says a seat token may have. The other remote
// cases are therefore refused for what they test, not for the token's length.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

// Puts kOthers first, so every parse has a seed and three engines named a, b and c. The engine
// under test comes last, which is why the tests read m_engines.back(). The help flag is not looked
// at.
bool Parse(const QStringList& args, CRunOptions& options, std::string& error) {
    bool help = false;
    return ParseRunOptions(kOthers + args, options, help, error);
}

// The engine of `json` as the only entry of an engines file in `folder`.
QStringList EnginesFile(const CMatchFolder& folder, const std::string& json) {
    // Rewrites engines.json as a one-element array each time, so repeated calls with the same
    // folder reuse one path.
    folder.Write(QStringLiteral("engines.json"), "[" + json + "]");
    return {QStringLiteral("--engines"), folder.Path(QStringLiteral("engines.json"))};
}

// One engine written both ways: as words following --engine and as the JSON object of an engines
// file.
struct CEngineCase {
    const char* m_szName;
    QStringList m_words; // after --engine
    std::string m_strJson;
};

// Every setting an engine can have, and a program looked for on PATH.
TEST(EngineSources, WordsAndAFileGiveTheSameEngine) {
    // The "home" folder holds a file "one" and a folder "w" with a file in it. Passed as dir=, it
    // is where the relative files= entries and the argument "one" are found.
    CMatchFolder folder;
    const QString home = folder.Path(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/w")));
    folder.Write(QStringLiteral("home/one"), "1\n");
    folder.Write(QStringLiteral("home/w/a.bin"), "a\n");
    const std::string engine = SCRIPT_ENGINE_PATH;
    for (const CEngineCase& c :
         {CEngineCase{"Everything",
                      {"name=x", "cmd=" + QString::fromStdString(engine),
                       R"(args=one 'two three' four\ five)", "dir=" + home, "env=A=1", "env=B=x=y", "files=w",
                       "files=one"},
                      R"({"name": "x", "cmd": ")" + engine +
                          R"(", "args": ["one", "two three", "four five"], "dir": ")" + home.toStdString() +
                          R"(", "env": {"A": "1", "B": "x=y"}, "files": ["w", "one"]})"},
          CEngineCase{"OnPath", {"name=x", "cmd=sh"}, R"({"name": "x", "cmd": "sh"})"}}) {
        SCOPED_TRACE(c.m_szName);
        CRunOptions words, file;
        std::string error;
        ASSERT_TRUE(Parse(QStringList{"--engine"} + c.m_words, words, error)) << error;
        ASSERT_TRUE(Parse(EnginesFile(folder, c.m_strJson), file, error)) << error;
        // Three engines from kOthers plus the one under test.
        ASSERT_EQ(words.m_engines.size(), 4u);
        ASSERT_EQ(file.m_engines.size(), 4u);
        const CEngineEntry& a = words.m_engines.back();
        const CEngineEntry& b = file.m_engines.back();
        EXPECT_EQ(a.m_strName, b.m_strName);
        EXPECT_EQ(a.m_strCmd, b.m_strCmd);
        EXPECT_EQ(a.m_command.m_strProgram, b.m_command.m_strProgram);
        EXPECT_EQ(a.m_command.m_vArgs, b.m_command.m_vArgs);
        EXPECT_EQ(a.m_strDir, b.m_strDir);
        EXPECT_EQ(a.m_command.m_strDir, b.m_command.m_strDir);
        EXPECT_EQ(a.m_command.m_vEnv, b.m_command.m_vEnv);
        EXPECT_EQ(a.m_strSha256, b.m_strSha256);
        // A non-empty hash keeps the equality above from passing on two empty strings. In the
        // OnPath case it also means "sh" was found on PATH and hashed.
        EXPECT_FALSE(a.m_strSha256.empty());
        EXPECT_EQ(a.m_vFiles, b.m_vFiles);
        // Fingerprints are compared pairwise in order, so both sources must give the same order as
        // well as the same entries.
        ASSERT_EQ(a.m_vFingerprints.size(), b.m_vFingerprints.size());
        for (std::size_t i = 0; i < a.m_vFingerprints.size(); ++i) {
            EXPECT_EQ(a.m_vFingerprints[i].m_strPath, b.m_vFingerprints[i].m_strPath);
            EXPECT_EQ(a.m_vFingerprints[i].m_strSha256, b.m_vFingerprints[i].m_strSha256);
        }
    }
    // The argument "one" names a file of the engine's folder, as files= does again; "w" is a folder.
    CRunOptions words;
    std::string error;
    // Here files= lists "w" before "one", and "one" is also an argument. The expected result has
    // "one" once and before "w", and leaves out "two", which names no file in home.
    ASSERT_TRUE(Parse({"--engine", "name=x", "cmd=sh", "args=one two", "dir=" + home, "files=w", "files=one"},
                      words, error))
        << error;
    std::vector<std::pair<std::string, bool>> files;
    for (const CHeaderFile& file : words.m_engines.back().m_vFingerprints)
        files.emplace_back(file.m_strPath, file.m_bFolder);
    EXPECT_EQ(files, (std::vector<std::pair<std::string, bool>>{{"one", false}, {"w", true}}));
}

// A folder of files= is read through only up to a bound, so one named by mistake is refused.
TEST(EngineSources, AFolderOfTooManyFilesIsRefused) {
    CMatchFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.Path(QStringLiteral("many"))));
    // The `<=` makes kMaxFolderFiles + 1 empty files, one more than the bound. The expected
    // message spells out 10000, so it has to change together with that constant.
    for (int i = 0; i <= kMaxFolderFiles; ++i)
        QFile(folder.Path(QStringLiteral("many/%1").arg(i))).open(QIODevice::WriteOnly);
    CRunOptions options;
    std::string error;
    EXPECT_FALSE(Parse({"--engine", "name=x", "cmd=sh", "files=" + folder.Path(QStringLiteral("many"))},
                       options, error));
    EXPECT_NE(error.find("the folder holds more than 10000 files: name the files the engine reads"),
              std::string::npos)
        << error;
}

// One input refused both ways. m_strFileSays may start with the "{entry}" placeholder because the
// engines file's path is only known when the test runs.
struct CRefusalCase {
    const char* m_szName;
    QStringList m_words; // after --engine
    std::string m_strJson;
    std::string m_strWordsSay;
    std::string m_strFileSays; // "{entry}": "--engines FILE, engine 1"
};

class EngineRefusal : public ::testing::TestWithParam<CRefusalCase> {};

// Each source says it in its own words, and both refuse.
TEST_P(EngineRefusal, BothSourcesRefuse) {
    CMatchFolder folder;
    const CRefusalCase& c = GetParam();
    CRunOptions words, file;
    std::string wordsSay, fileSays;
    // Each source parses into its own options object and error string, and each message must match
    // exactly, not just be contained.
    EXPECT_FALSE(Parse(QStringList{"--engine"} + c.m_words, words, wordsSay));
    EXPECT_EQ(wordsSay, c.m_strWordsSay);
    const QStringList fileArgs = EnginesFile(folder, c.m_strJson);
    EXPECT_FALSE(Parse(fileArgs, file, fileSays));
    std::string expected = c.m_strFileSays;
    // Replaces the seven characters of "{entry}". For example, "{entry}: an engine needs ..."
    // becomes "--engines <folder>/engines.json, engine 1: an engine needs ...". Cases without the
    // placeholder expect the same text from both sources.
    if (expected.starts_with("{entry}"))
        expected.replace(0, 7, "--engines " + fileArgs[1].toStdString() + ", engine 1");
    EXPECT_EQ(fileSays, expected);
}

// Shared by the three cases that give a remote engine cmd=, env= or files=. Any one of them gets
// this same message.
const std::string kRemoteCommandWords =
    "--engine name=x: a remote engine runs on its entrant's machine: it takes "
    "no cmd=, args=, dir=, env= or files=";
const std::string kRemoteCommandFile =
    "{entry} (x): a remote engine runs on its entrant's machine: it has no "
    "\"cmd\", \"args\", \"dir\", \"env\" or \"files\"";
// The closing `"remote": token}` part, appended after each case's other fields to finish the JSON
// object.
const std::string kRemoteToken = std::string(R"(, "remote": ")") + kToken + "\"}";

// NameTaken collides with the engine "a" from kOthers. NoSuchProgram, NoSuchFile, NameTaken and
// WeakToken pass the first reading and are refused by later checks on a whole engine, so their
// text is the same from both sources.
INSTANTIATE_TEST_SUITE_P(
    Rules, EngineRefusal,
    ::testing::Values(
        CRefusalCase{"NoName",
                     {"cmd=/bin/true"},
                     R"({"cmd": "/bin/true"})",
                     "--engine needs name=NAME",
                     "{entry}: an engine needs \"name\" and \"cmd\""},
        CRefusalCase{"NoProgram",
                     {"name=x"},
                     R"({"name": "x"})",
                     "--engine name=x needs cmd=PROGRAM",
                     "{entry}: an engine needs \"name\" and \"cmd\""},
        CRefusalCase{"RemoteWithoutName",
                     {QStringLiteral("remote=") + kToken},
                     std::string(R"({"remote": ")") + kToken + "\"}",
                     "--engine needs name=NAME",
                     "{entry}: a remote engine needs \"name\" and its token as \"remote\""},
        CRefusalCase{"RemoteWithoutToken",
                     {"name=x", "remote="},
                     R"({"name": "x", "remote": ""})",
                     "--engine name=x: remote= needs the seat's token",
                     "{entry}: a remote engine needs \"name\" and its token as \"remote\""},
        CRefusalCase{"RemoteWithProgram",
                     {"name=x", QStringLiteral("remote=") + kToken, "cmd=/bin/true"},
                     R"({"name": "x", "cmd": "/bin/true")" + kRemoteToken,
                     kRemoteCommandWords,
                     kRemoteCommandFile},
        CRefusalCase{"RemoteWithEnvironment",
                     {"name=x", QStringLiteral("remote=") + kToken, "env=A=1"},
                     R"({"name": "x", "env": {"A": "1"})" + kRemoteToken,
                     kRemoteCommandWords,
                     kRemoteCommandFile},
        CRefusalCase{"RemoteWithFiles",
                     {"name=x", QStringLiteral("remote=") + kToken, "files=w"},
                     R"({"name": "x", "files": ["w"])" + kRemoteToken,
                     kRemoteCommandWords,
                     kRemoteCommandFile},
        CRefusalCase{"EmptyFiles",
                     {"name=x", "cmd=/bin/true", "files="},
                     R"({"name": "x", "cmd": "/bin/true", "files": [""]})",
                     "--engine: files= needs a file or folder",
                     "{entry}: \"files\" is not an array of files and folders"},
        // What is checked of a whole engine reads the same from both.
        CRefusalCase{"NoSuchProgram",
                     {"name=x", "cmd=/no/such/engine"},
                     R"({"name": "x", "cmd": "/no/such/engine"})",
                     "engine x: \"/no/such/engine\" does not exist: check the path",
                     "engine x: \"/no/such/engine\" does not exist: check the path"},
        CRefusalCase{"NoSuchFile",
                     {"name=x", "cmd=/bin/true", "files=/no/such/weights"},
                     R"({"name": "x", "cmd": "/bin/true", "files": ["/no/such/weights"]})",
                     "engine x: files=/no/such/weights does not exist",
                     "engine x: files=/no/such/weights does not exist"},
        CRefusalCase{"NameTaken",
                     {"name=a", "cmd=/bin/true"},
                     R"({"name": "a", "cmd": "/bin/true"})",
                     "two engines are named \"a\": give them names, as NAME=PATH",
                     "two engines are named \"a\": give them names, as NAME=PATH"},
        CRefusalCase{
            "WeakToken",
            {"name=x", "remote=0123abcd"},
            R"({"name": "x", "remote": "0123abcd"})",
            "engine x: its seat token is too short: a token has at least 32 characters (128 random bits "
            "as hexadecimal digits) (karvelon-match tokens NAME... makes good ones)",
            "engine x: its seat token is too short: a token has at least 32 characters (128 random bits "
            "as hexadecimal digits) (karvelon-match tokens NAME... makes good ones)"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

} // namespace
