// The referee console. It has no options of its own: --help and --version answer without a window.
#include "cli/commandline.h"
#include "ui/app.h"

namespace {

constexpr char kProgram[] = "karvelon";
constexpr char kUsage[] =
    "usage: karvelon\n"
    "       karvelon --version | --help\n"
    "The referee console: an engine against the two seats an operator plays on the drawn table. It\n"
    "works in the current folder, where it keeps cards.dat, cards.keys and Gamelog.log. It takes no\n"
    "options of its own; Qt's (-platform NAME, -style NAME, ...) are taken.\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the application, which needs a display.
    if (int exitCode = kExitDone; AnswerHelpOrVersion(
            argc, argv, kProgram, kUsage + ExitCodesText({kExitDone, kExitBadUsage}), exitCode))
        return exitCode;
    CKarvelonApp app(argc, argv);
    // What Qt's own options leave is no option of the console's.
    const QStringList words = app.arguments().mid(1);
    if (!words.isEmpty()) {
        const std::string word = words.constFirst().toStdString();
        return UsageError(kProgram, word.starts_with("-") ? UnknownOption(word, {"--help", "--version"})
                                                          : "takes no arguments: " + word);
    }
    return app.InitInstance();
}
