// A match driven as an operator drives it: the real main window with its seams scripted, the scripted
// test engine in the engine's seat, a deal set in cards.dat, and the remote seats' bids and plays
// entered through the seat buttons' handlers.
#pragma once

#include "deals/dealset.h"
#include "referee/texts.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using DealSet = int[kDealsPerSet][kPackSize];

// Every deal the identity: West holds 0..16, South 17..33, East 34..50, the leftover cards are 51, 52
// and 53 (a 2 and both jokers).
inline void IdentityDeals(DealSet& deals) {
    for (auto& deal : deals)
        for (int i = 0; i < kPackSize; ++i)
            deal[i] = i;
}

// Lines joined as the engine receives them.
inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

// "DEAL B33,32,...,17\n" for the codes from..to of a hand, highest first.
inline std::string CodeLine(const char* keyword, char seat, int high, int low) {
    std::string line = std::string(keyword) + " " + seat;
    for (int c = high; c >= low; --c)
        line += std::to_string(c) + (c == low ? "\n" : ",");
    return line;
}

class Match : public ::testing::Test {
public:
    CWorkingDir dir;
    CTestEngine engine;
    CScriptedDlg dlg;
    DealSet deals;

    Match() { IdentityDeals(deals); }

    // Sets up a training match on `deals` and starts its first deal; the engine program is the scripted
    // engine, under another name where `enginePath` links to it.
    void Start(int engineSeat, const std::string& script, int totalGames = 1, int game = 1,
               const QString& enginePath = CTestEngine::Path()) {
        engine.Script(script);
        WriteDealSet((dir.Path() + "/cards.dat").toStdString(), deals);
        CMatchOptions options;
        options.strEnginePath = enginePath;
        options.nEngineSeat = engineSeat;
        options.nTotalGames = totalGames;
        options.nGame = game;
        dlg.options = {options};
        dlg.OnTrainingMode();
        ASSERT_NE(dlg.m_pEngine, nullptr);
        dlg.OnStartDeal();
    }

    void Bid(int seat, int bid) { dlg.OnBidButton(IDC_BID_FIRST + 4 * seat + bid); }
    void Pass(int seat) { dlg.OnPassButton(IDC_PASS_FIRST + seat); }

    // Picks the given cards in the seat's hand by their slots, then presses the seat's 出牌.
    void Play(int seat, std::initializer_list<int> codes) {
        for (int code : codes) {
            const int* hand = dlg.m_aHand[seat];
            const int slot = static_cast<int>(std::find(hand, hand + kMaxCards, code) - hand);
            ASSERT_LT(slot, kMaxCards) << "seat " << seat << " does not hold " << code;
            dlg.m_aPicked[seat][slot] = 1;
        }
        dlg.OnPlayButton(IDC_PLAY_FIRST + seat);
    }
    // Picks every card the seat holds and plays them.
    void PlayAll(int seat) {
        for (int i = 0; i < kMaxCards; ++i)
            dlg.m_aPicked[seat][i] = dlg.m_aHand[seat][i] >= 0 ? 1 : 0;
        dlg.OnPlayButton(IDC_PLAY_FIRST + seat);
    }

    // The seat buttons and labels on show.
    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (int id = IDC_BID_FIRST; id <= IDC_PASS_FIRST + 2; ++id)
            if (!dlg.Control(id)->isHidden())
                ids.push_back(id);
        for (int id = IDC_AIPASS_FIRST; id < IDC_AIPASS_FIRST + 3; ++id)
            if (!dlg.Control(id)->isHidden())
                ids.push_back(id);
        return ids;
    }

    QStringList Texts(std::initializer_list<std::string> texts) const {
        QStringList list;
        for (const std::string& t : texts)
            list << QString::fromStdString(t);
        return list;
    }

    std::vector<int> Hand(int seat) const {
        std::vector<int> cards;
        for (int c : dlg.m_aHand[seat])
            if (c >= 0)
                cards.push_back(c);
        std::sort(cards.rbegin(), cards.rend());
        return cards;
    }
};
