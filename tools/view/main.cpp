// karvelon-view: watch the games of a match record on the drawn table.
#include "tools/view/viewerwindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvelon-view"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the games of a match record on the card table."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("RECORD"),
                                 QStringLiteral("The match record to open (JSON Lines, one game a line)."),
                                 QStringLiteral("[RECORD]"));
    parser.process(app);

    CViewerWindow window;
    window.resize(1520, 860);
    window.show();
    if (!parser.positionalArguments().isEmpty())
        window.OpenRecord(parser.positionalArguments().constFirst());
    return app.exec();
}
