#include "ui/app.h"
#include "referee/karvelondlg.h"

#include <QLibraryInfo>

CKarvelonApp::CKarvelonApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The console speaks Chinese, the standard dialogs' buttons included.
    if (m_translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_translator);
}

int CKarvelonApp::InitInstance() {
    CKarvelonDlg dlg;
    dlg.exec();
    return 0;
}
