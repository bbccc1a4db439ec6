// karvelon-sample-engine: a sample bot for the referee console. It reads the console's lines from its
// standard input and writes each answer to its standard output in one write, which the console takes
// with one read. It ends on "Exit" or at the end of its input.
#include "cli/commandline.h"
#include "tools/sample-engine/lineloop.h"
#include "tools/sample-engine/sampleengine.h"

namespace {

constexpr char kProgram[] = "karvelon-sample-engine";
constexpr char kUsage[] =
    "usage: karvelon-sample-engine\n"
    "       karvelon-sample-engine --version | --help\n"
    "A sample engine: it speaks the engine protocol on its standard input and output, in any seat, and\n"
    "plays legal, simple cards. It takes no options.\n";

} // namespace

int main(int argc, char** argv) {
    if (int exitCode = kExitDone;
        AnswerHelpOrVersion(argc, argv, kProgram,
                            kUsage + ExitCodesText({kExitDone, kExitNoOutput, kExitBadUsage}), exitCode))
        return exitCode;
    if (argc > 1)
        return UsageError(kProgram, argv[1][0] == '-' ? UnknownOption(argv[1], {"--help", "--version"})
                                                      : std::string("takes no arguments: ") + argv[1]);
    CSampleEngine engine;
    return ServeLines(
        [] {}, [&](const std::string& line, std::string& reply) { return engine.Answer(line, reply); });
}
