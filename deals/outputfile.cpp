// Files written where the programs are told, whole or not at all, and only over a regular file.
#include "deals/outputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Tries for a temporary name no other file has: each is random, so a second try almost never happens.
constexpr int kTemporaryTries = 16;

// A short name, so that beside a name as long as a file's name may be it is still a legal name.
fs::path TemporaryName(const fs::path& folder, std::mt19937& random) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = ".";
    for (int i = 0; i < 8; ++i)
        name += kDigits[random() % 16];
    return folder / (name + ".part");
}

} // namespace

std::string OutputProblem(const std::string& path) {
    // A name not there is no problem: it is made. (The status says so in `error` too.)
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found)
        return {};
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
    case fs::file_type::regular:
        return {};
    case fs::file_type::not_found:
        return "is a link to nothing";
    case fs::file_type::directory:
        return "is a folder";
    case fs::file_type::block:
    case fs::file_type::character:
        return "is a device, not a file";
    case fs::file_type::fifo:
        return "is a FIFO (a named pipe), not a file";
    case fs::file_type::socket:
        return "is a socket, not a file";
    default:
        return "is not a regular file";
    }
}

std::string WriteFileReplacing(const std::string& path, const std::function<bool(std::ostream&)>& write) {
    const std::string problem = OutputProblem(path);
    if (!problem.empty())
        return "cannot write " + path + ": it " + problem;
    // A link is followed to the file it names, which is replaced beside itself; the link stays. (A name
    // not there is no error here, though the status says it in `error`.)
    std::error_code error;
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        target = fs::canonical(path, error);
        if (error)
            return "cannot write " + path + ": " + error.message();
    }
    std::random_device device;
    std::mt19937 random(device());
    fs::path temp;
    // Made new and alone ("x"), so nothing already there under the name (a FIFO, a link) is opened.
    std::FILE* made = nullptr;
    int why = 0;
    for (int tries = 0; made == nullptr && tries < kTemporaryTries; ++tries) {
        temp = TemporaryName(target.parent_path(), random);
        made = std::fopen(temp.c_str(), "wbx");
        why = errno;
        if (made == nullptr && why != EEXIST)
            break;
    }
    if (made == nullptr)
        return "cannot write " + path + ": " + std::strerror(why);
    std::fclose(made);
    bool written = false;
    {
        // Binary, so CR LF line ends are written as they are on every platform.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        written = out.is_open() && write(out);
        out.close();
        written = written && !out.fail();
    }
    if (!written) {
        fs::remove(temp, error);
        return "cannot write " + path + ": not all of it could be written (is the disk full?)";
    }
    // The file replaced keeps who may read and write it.
    const fs::file_status before = fs::status(target, error);
    if (before.type() == fs::file_type::regular)
        fs::permissions(temp, before.permissions(), error);
    fs::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return "cannot replace " + path + ": " + error.message();
    }
    return {};
}
