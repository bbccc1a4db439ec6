// A scripted engine for the tests: it records every line it receives and answers from a script.
//
// KARVELON_TEST_RECORD names the file that receives every line as it came (and "<EOF>\n" when its input
// ends); KARVELON_TEST_SCRIPT names the script, one instruction a line:
//
//   ack TEXT            the acknowledgement of informational lines (default "OK\n")
//   bid ACTION          the answer to the next "BID WHAT"; a bare number N means "BID <seat>N\n"
//   play ACTION         the answer to the next "PLAY WHAT"; bare codes C,C,.. mean "PLAY <seat>C,C,..\n"
//   on PREFIX ACTION    the next line beginning with PREFIX gets ACTION instead of its usual answer
//   keep-running        ignore "Exit" and the end of input, so the console has to end the engine
//   slow-exit MS        on "Exit" or the end of input, take MS milliseconds (saving what it learned),
//                       then write "<ended by itself>\n" to the record and end
//   flood               write output without pause from the start, never reading a line; the running
//                       total of bytes written stands in KARVELON_TEST_NOTES as "flooded N"
//   note-start          note at the start what it was started with: "arg TEXT" for each argument and
//                       "cwd FOLDER"
//
// Actions: "say TEXT" (one write), "split N TEXT" (the first N bytes, a pause, then the rest),
// "silent" (no answer), "crash" (end at once, writing nothing), "stderr TEXT" (TEXT to stderr, then
// the acknowledgement), "close-input" (close stdin, acknowledge, and wait to be ended), "close-output"
// (close stdout and read on, answering nothing), "helper" (start a helper process that inherits both
// pipes and sleeps until it is killed, note "helper PID" in KARVELON_TEST_NOTES, then acknowledge),
// "setsid-helper" (the same, but the helper leaves the engine's session and process group and lets go of
// the pipes, as a daemon does), "stderr-flood N" (N bytes of short lines to stderr, then the
// acknowledgement), "late MS ACTION" (wait MS milliseconds, then carry out ACTION).
// TEXT takes the escapes \n \r \t \\ and \xHH. An unanswered question gets silence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Rule {
    std::string prefix;
    std::string action;
    bool used = false;
};

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size() + 1) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

bool g_outputClosed = false;

void WriteAll(int fd, const std::string& bytes) {
    if (fd == 1 && g_outputClosed)
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::_Exit(4);
        done += static_cast<size_t>(n);
    }
}

// Appends to the file named by the environment variable, if it names one.
void AppendTo(const char* variable, const std::string& text) {
    const char* path = std::getenv(variable);
    if (path == nullptr)
        return;
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    close(fd);
}

void Record(const std::string& line) { AppendTo("KARVELON_TEST_RECORD", line); }
// A line in the notes file, which the test reads to learn what happened inside the engine.
void Note(const std::string& line) { AppendTo("KARVELON_TEST_NOTES", line); }

// Writes to stdout until a write fails; the total so far is kept in the notes file after every piece.
void Flood() {
    const char* path = std::getenv("KARVELON_TEST_NOTES");
    int notes = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    const std::string piece(4096, 'x');
    long long total = 0;
    for (;;) {
        ssize_t n = write(1, piece.data(), piece.size());
        if (n <= 0)
            std::_Exit(4);
        total += n;
        char line[40];
        int length = std::snprintf(line, sizeof line, "flooded %20lld\n", total);
        if (notes >= 0 && pwrite(notes, line, static_cast<size_t>(length), 0) < 0)
            std::_Exit(5);
    }
}

std::string g_ack = "OK\n";
char g_seat = 'B';

// Carries out one action; `shorthand` builds the line for a bare answer ("2" or "12,13").
void Act(const std::string& action, const char* shorthand) {
    auto space = action.find(' ');
    std::string verb = action.substr(0, space);
    std::string rest = space == std::string::npos ? "" : action.substr(space + 1);
    if (verb == "say") {
        WriteAll(1, Unescape(rest));
    } else if (verb == "split") {
        auto at = rest.find(' ');
        size_t first = std::strtoul(rest.substr(0, at).c_str(), nullptr, 10);
        std::string text = Unescape(rest.substr(at + 1));
        WriteAll(1, text.substr(0, first));
        usleep(300 * 1000);
        WriteAll(1, text.substr(first));
    } else if (verb == "silent") {
    } else if (verb == "crash") {
        std::_Exit(3);
    } else if (verb == "close-input") {
        close(0);
        WriteAll(1, g_ack);
        for (;;)
            pause();
    } else if (verb == "close-output") {
        close(1);
        g_outputClosed = true;
    } else if (verb == "helper") {
        pid_t helper = fork();
        if (helper == 0)
            for (;;)
                pause();
        Note("helper " + std::to_string(helper) + "\n");
        WriteAll(1, g_ack);
    } else if (verb == "setsid-helper") {
        pid_t helper = fork();
        if (helper == 0) {
            setsid();
            const int none = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                dup2(none, fd);
            for (;;)
                pause();
        }
        Note("helper " + std::to_string(helper) + "\n");
        WriteAll(1, g_ack);
    } else if (verb == "stderr") {
        WriteAll(2, Unescape(rest));
        WriteAll(1, g_ack);
    } else if (verb == "stderr-flood") {
        const long bytes = std::strtol(rest.c_str(), nullptr, 10);
        const std::string line = "a line of standard error\n";
        for (long done = 0; done < bytes; done += static_cast<long>(line.size()))
            WriteAll(2, line);
        WriteAll(1, g_ack);
    } else if (verb == "late") {
        const auto at = rest.find(' ');
        usleep(static_cast<useconds_t>(std::strtol(rest.substr(0, at).c_str(), nullptr, 10)) * 1000);
        Act(at == std::string::npos ? "silent" : rest.substr(at + 1), shorthand);
    } else if (shorthand != nullptr) {
        WriteAll(1, std::string(shorthand) + g_seat + action + "\n");
    } else {
        WriteAll(1, g_ack);
    }
}

bool StartsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::deque<std::string> bids;
    std::deque<std::string> plays;
    std::vector<Rule> rules;
    bool keepRunning = false;
    bool flood = false;
    long exitMs = -1;
    if (const char* path = std::getenv("KARVELON_TEST_SCRIPT")) {
        std::ifstream script(path);
        std::string line;
        while (std::getline(script, line)) {
            auto space = line.find(' ');
            std::string verb = line.substr(0, space);
            std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
            if (verb == "ack")
                g_ack = Unescape(rest);
            else if (verb == "bid")
                bids.push_back(rest);
            else if (verb == "play")
                plays.push_back(rest);
            else if (verb == "keep-running")
                keepRunning = true;
            else if (verb == "flood")
                flood = true;
            else if (verb == "note-start") {
                for (int i = 1; i < argc; ++i)
                    Note(std::string("arg ") + argv[i] + "\n");
                char here[4096];
                Note(std::string("cwd ") + (getcwd(here, sizeof here) ? here : "?") + "\n");
            } else if (verb == "slow-exit")
                exitMs = std::strtol(rest.c_str(), nullptr, 10);
            else if (verb == "on") {
                auto at = rest.find(' ');
                rules.push_back(
                    {rest.substr(0, at), at == std::string::npos ? "silent" : rest.substr(at + 1)});
            }
        }
    }

    if (flood)
        Flood();
    // The end of the conversation: a slow engine saves what it learned first.
    auto end = [&] {
        if (exitMs >= 0) {
            usleep(static_cast<useconds_t>(exitMs) * 1000);
            Record("<ended by itself>\n");
        }
        return 0;
    };

    std::string line;
    char c;
    for (;;) {
        ssize_t n = read(0, &c, 1);
        if (n <= 0) {
            Record(line + "<EOF>\n");
            while (keepRunning)
                pause();
            return end();
        }
        line += c;
        if (c != '\n')
            continue;
        Record(line);
        if (StartsWith(line, "DEAL ") && line.size() > 5)
            g_seat = line[5];

        Rule* rule = nullptr;
        for (Rule& r : rules)
            if (!r.used && StartsWith(line, r.prefix)) {
                rule = &r;
                break;
            }
        if (rule != nullptr) {
            rule->used = true;
            Act(rule->action, nullptr);
        } else if (line == "Exit\n") {
            if (!keepRunning)
                return end();
        } else if (line == "BID WHAT\n") {
            if (!bids.empty()) {
                Act(bids.front(), "BID ");
                bids.pop_front();
            }
        } else if (line == "PLAY WHAT\n") {
            if (!plays.empty()) {
                Act(plays.front(), "PLAY ");
                plays.pop_front();
            }
        } else {
            WriteAll(1, g_ack);
        }
        line.clear();
    }
}
