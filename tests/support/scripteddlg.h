// The main window with its seams scripted: every message is recorded instead of shown.
#pragma once

#include "referee/karvelondlg.h"

#include <QString>
#include <QStringList>

class CScriptedDlg : public CKarvelonDlg {
public:
    QStringList messages;

    void ShowMessage(const char* text) override { messages << QString::fromUtf8(text); }
};
