// karvelon-view: watch the games of a match record on the drawn table.
#include "cli/commandline.h"
#include "tools/view/viewerwindow.h"

#include <QApplication>
#include <QScreen>

namespace {

constexpr char kProgram[] = "karvelon-view";
constexpr char kUsage[] =
    "usage: karvelon-view [--follow] [RECORD]\n"
    "       karvelon-view --version | --help\n"
    "Shows the games of a match record (JSON Lines, one game a line) on the card table.\n"
    "  --follow   show and play each new game as a running match adds it; a record not written yet\n"
    "             is waited for\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n";

const std::vector<std::string> kOptions = {"--follow", "--help", "--version"};

} // namespace

int main(int argc, char** argv) {
    // Answered before the window's application, which needs a display.
    if (int exitCode = kExitDone; AnswerHelpOrVersion(
            argc, argv, kProgram, kUsage + ExitCodesText({kExitDone, kExitBadUsage}), exitCode))
        return exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgram));
    // Qt has taken its own options out of the arguments: the rest are the viewer's.
    bool follow = false;
    bool optionsEnd = false;
    QStringList records;
    for (const QString& word : app.arguments().mid(1)) {
        if (!optionsEnd && word == QLatin1String("--"))
            optionsEnd = true;
        else if (!optionsEnd && word == QLatin1String("--follow"))
            follow = true;
        else if (!optionsEnd && word.startsWith(QLatin1Char('-')))
            return UsageError(kProgram, UnknownOption(word.toStdString(), kOptions));
        else
            records << word;
    }
    if (records.size() > 1)
        return UsageError(kProgram, "one record at a time, not " + std::to_string(records.size()));

    CViewerWindow window;
    // As large as the whole table beside the game list, but no larger than the screen.
    window.resize(QSize(1520, 860).boundedTo(window.screen()->availableGeometry().size()));
    window.show();
    window.SetFollow(follow);
    if (!records.isEmpty())
        window.OpenRecord(records.constFirst());
    return app.exec();
}
