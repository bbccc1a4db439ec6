// karvelon-view: watch the games of a match record on the drawn table.
#include "tools/view/viewerwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvelon-view"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the games of a match record on the card table."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("RECORD"),
                                 QStringLiteral("The match record to open (JSON Lines, one game a line)."),
                                 QStringLiteral("[RECORD]"));
    const QCommandLineOption follow(
        QStringLiteral("follow"), QStringLiteral("Show and play each new game as a running match adds it."));
    parser.addOption(follow);
    parser.process(app);

    CViewerWindow window;
    // As large as the whole table beside the game list, but no larger than the screen.
    window.resize(QSize(1520, 860).boundedTo(window.screen()->availableGeometry().size()));
    window.show();
    window.SetFollow(parser.isSet(follow));
    if (!parser.positionalArguments().isEmpty())
        window.OpenRecord(parser.positionalArguments().constFirst());
    return app.exec();
}
