// The application: one main window, run modally; the program ends when it closes.
#pragma once

#include <QApplication>
#include <QTranslator>

class CKarvelonApp : public QApplication {
public:
    CKarvelonApp(int& argc, char** argv);
    int InitInstance();

private:
    QTranslator m_translator;
};
