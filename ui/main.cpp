// The referee console: one main window, run until it closes.
#include "referee/karvelondlg.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    CKarvelonDlg dlg;
    dlg.show();
    return app.exec();
}
