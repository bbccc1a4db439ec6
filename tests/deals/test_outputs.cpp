// Every writer of a whole file where it is told (karvelon-deals generate and decode, karvelon-keys, and the
// console's cards.dat writer) against what the name may hold: a device, a FIFO, a folder or a link to
// nothing is refused at once and left as it was; a link to a file is followed; a name of 250 characters
// is written; and nothing is left behind beside the name.
#include "deals/outputfile.h"
#include "dealtest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kKey = 32010;

struct CWriter {
    const char* m_szName;
    // Writes to `target` from the folder `work`; the exit status and what it said on standard error.
    std::function<int(const fs::path& work, const std::string& target, std::string& said)> m_write;
};

// A program of ours in `work`, bounded in time: a writer that waited on a FIFO would be ended (124).
int RunTool(const fs::path& work, const std::string& args, std::string& said) {
    const fs::path err = work.parent_path() / "err.txt";
    const std::string command =
        "cd '" + work.string() + "' && timeout 60 " + args + " >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    said = ReadText(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const CWriter kWriters[] = {
    {"Generate",
     [](const fs::path& work, const std::string& target, std::string& said) {
         return RunTool(work, std::string("'") + DEALTOOL_PATH + "' generate --seed 7 --out '" + target + "'",
                        said);
     }},
    {"Decode",
     [](const fs::path& work, const std::string& target, std::string& said) {
         return RunTool(work,
                        std::string("'") + DEALTOOL_PATH + "' decode --key " + std::to_string(kKey) +
                            " --keys cards.keys --out '" + target + "'",
                        said);
     }},
    {"Keys",
     [](const fs::path& work, const std::string& target, std::string& said) {
         return RunTool(work,
                        std::string("'") + KEYMAKER_PATH + "' --key " + std::to_string(kKey) +
                            " --in cards.dat --out '" + target + "'",
                        said);
     }},
    {"ConsoleWriter",
     [](const fs::path& work, const std::string& target, std::string& said) {
         DealSet deals;
         MakeSet(7, deals);
         const fs::path path = fs::path(target).is_absolute() ? fs::path(target) : work / target;
         said = OutputProblem(path.string());
         return WriteDealSet(path.string(), deals) ? 0 : 2;
     }},
};

struct COutput {
    const char* m_szName;
    // Makes what the name holds in `work`; the name the writer is given.
    std::function<std::string(const fs::path& work)> m_make;
    const char* m_szSays; // refused with this; null: written
};

const COutput kOutputs[] = {
    {"Full", [](const fs::path&) { return std::string("/dev/full"); }, "is a device, not a file"},
    {"Null", [](const fs::path&) { return std::string("/dev/null"); }, "is a device, not a file"},
    {"Fifo",
     [](const fs::path& work) {
         EXPECT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
         return std::string("pipe");
     },
     "is a FIFO (a named pipe), not a file"},
    {"Folder",
     [](const fs::path& work) {
         fs::create_directory(work / "folder");
         return std::string("folder");
     },
     "is a folder"},
    {"LinkToNothing",
     [](const fs::path& work) {
         fs::create_symlink("gone.dat", work / "dangling");
         return std::string("dangling");
     },
     "is a link to nothing"},
    {"LinkToAFile",
     [](const fs::path& work) {
         fs::create_directory(work / "kept");
         WriteText(work / "kept" / "old.dat", "old\n");
         fs::create_symlink("kept/old.dat", work / "link");
         return std::string("link");
     },
     nullptr},
    {"LongName", [](const fs::path&) { return std::string(250, 'n'); }, nullptr},
};

// What a folder holds, folders followed, links not.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class OutputTest : public ::testing::TestWithParam<std::tuple<CWriter, COutput>> {};

TEST_P(OutputTest, RefusedOrWrittenWhole) {
    const auto& [writer, output] = GetParam();
    if (std::string(output.m_szName) == "Full" && !fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    CTempDir temp;
    const fs::path work = temp.Path("work");
    fs::create_directories(work);
    DealSet deals;
    MakeSet(7, deals);
    ASSERT_TRUE(WriteDealSet((work / "cards.dat").string(), deals));
    const std::string keyed = [&] {
        std::string text;
        for (const auto& deal : deals)
            for (int i = 0; i < kPackSize; ++i) {
                std::int32_t value = 0;
                EXPECT_TRUE(EncodeKeyedValue(deal[i], kKey, 11u * i, 13u * i, &value));
                text += std::to_string(value) + (i + 1 < kPackSize ? " " : "\r\n");
            }
        return text;
    }();
    WriteText(work / "cards.keys", keyed);
    const std::string target = output.m_make(work);
    const fs::path path = fs::path(target).is_absolute() ? fs::path(target) : work / target;
    const fs::file_type before = fs::symlink_status(path).type();
    const std::set<std::string> namesBefore = Names(work);

    std::string said;
    const int status = writer.m_write(work, target, said);
    if (output.m_szSays != nullptr) {
        EXPECT_EQ(status, 2) << said;
        EXPECT_NE(said.find(output.m_szSays), std::string::npos) << said;
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "what the name held was replaced";
        EXPECT_EQ(Names(work), namesBefore);
        return;
    }
    ASSERT_EQ(status, 0) << said;
    // A link stays a link, and the file it names holds what was written; nothing else is left.
    EXPECT_EQ(fs::symlink_status(path).type(),
              before == fs::file_type::not_found ? fs::file_type::regular : before);
    if (std::string(writer.m_szName) == "Keys") {
        std::ifstream in(path, std::ios::binary);
        DealSet back;
        EXPECT_TRUE(ReadKeyedDeals(in, kKey, back).m_bDecoded);
        EXPECT_EQ(Flat(back), Flat(deals));
    } else {
        EXPECT_EQ(ReadText(path), FormatDealSet(deals));
    }
    std::set<std::string> namesAfter = Names(work);
    namesAfter.erase(target);
    EXPECT_EQ(namesAfter, namesBefore);
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kOutputs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).m_szName) +
                                    std::get<1>(info.param).m_szName;
                         });

} // namespace
