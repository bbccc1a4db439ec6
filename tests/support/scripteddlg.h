// The main window with its seams scripted: messages are recorded instead of shown, dialogs are answered
// from queues, and time can be made to pass at once.
#pragma once

#include "referee/karvelondlg.h"
#include "ui/loglist.h"

#include <QLabel>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Texts in test failures read as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class CScriptedDlg : public CKarvelonDlg {
public:
    ~CScriptedDlg() override {
        // The engine ends while this object is still whole, so its messages are still recorded here.
        if (m_pEngine != nullptr)
            m_pEngine->Terminate();
        m_pEngine.reset();
    }

    QStringList messages;
    std::deque<CMatchOptions> options;  // answers of the options dialog; none left: cancelled
    std::vector<CMatchOptions> offered; // what the options dialog opened with, each time
    std::deque<int> tipAnswers;         // answers of the timeout prompt
    std::function<void()> onTipDialog;  // looks at the state while the prompt is open
    std::function<void()> onOptionsDialog;
    int tipDialogs = 0;
    bool fastClock = false; // waits for the engine return at once, as if the time had passed
    int waits = 0;
    int ackTimeoutMs = 15000;
    std::deque<int> keys; // keys typed into the key dialog; 0 stands for closing it
    int keyDialogs = 0;
    std::vector<int> pauses; // every pause asked for, in ms; none takes time
    std::uint32_t seed = 1;  // the clock that seeds the deal generator

    std::function<void(const QString&)> onMessage; // looks at the state while a message is shown
    QStringList questions;                         // every question asked, in order
    std::deque<int> answers; // answers to the questions; none left: 确定, which does what asking did not
    std::vector<std::string> countdowns; // the countdown label's text at each repaint during a wait, shown

    void ShowMessage(const char* text) override {
        messages << QString::fromUtf8(text);
        if (onMessage)
            onMessage(messages.back());
    }

    int AskQuestion(const char* text) override {
        questions << QString::fromUtf8(text);
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void KeepPainting() override {
        CKarvelonDlg::KeepPainting();
        if (QWidget* label = Control(IDC_COUNTDOWN); label != nullptr && !label->isHidden())
            countdowns.push_back(qobject_cast<QLabel*>(label)->text().toStdString());
    }

    CMatchOptions RunOptionsDialog(const CMatchOptions& initial) override {
        offered.push_back(initial);
        if (onOptionsDialog)
            onOptionsDialog();
        if (options.empty())
            return {};
        CMatchOptions answer = options.front();
        options.pop_front();
        return answer;
    }

    int RunTipDialog() override {
        ++tipDialogs;
        if (onTipDialog)
            onTipDialog();
        // An unscripted prompt would come back for ever: it fails the test and gives the engine up.
        if (tipAnswers.empty()) {
            ADD_FAILURE() << "the timeout prompt was shown once more than scripted";
            return IDOK;
        }
        int answer = tipAnswers.front();
        tipAnswers.pop_front();
        return answer;
    }

    void WaitForEngine(int ms) override {
        ++waits;
        if (!fastClock)
            CKarvelonDlg::WaitForEngine(ms);
    }

    int AckTimeoutMs() override { return ackTimeoutMs; }

    int RunKeyDialog(int& nKey) override {
        ++keyDialogs;
        if (keys.empty()) {
            ADD_FAILURE() << "the key dialog was shown once more than scripted";
            nKey = 1;
            return IDOK;
        }
        const int key = keys.front();
        keys.pop_front();
        if (key == 0)
            return IDCANCEL;
        nKey = key;
        return IDOK;
    }

    void Pause(int ms) override { pauses.push_back(ms); }
    std::uint32_t TimeSeed() override { return seed; }

    // The log list's entries, in order.
    std::vector<std::string> LogEntries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < m_listLog->Count(); ++i)
            entries.push_back(m_listLog->Line(i).toStdString());
        return entries;
    }
};
