// The sample engine's side of the protocol: what it keeps of the deal from the console's lines, and the
// answer to each line.
#pragma once

#include "tools/sample-engine/strategy.h"

#include <string>

class CSampleEngine {
public:
    CSampleEngine();

    // The answer to one line from the console, given without its line end; false when the line gets
    // none ("Exit"), after which the conversation is over.
    bool Answer(const std::string& line, std::string& reply);

private:
    void StartDeal(int seat, const std::string& codes);
    void TakeLeftover(int declarer, const std::string& codes);
    void NoteBid(const std::string& bid);
    // A play or a pass of `seat`, relayed or its own; `play` holds -1 after its cards.
    void NotePlay(int seat, const int* play);
    std::string ChooseBidReply();
    std::string ChoosePlayReply();

    int m_nSeat = 1;                     // own seat, from the DEAL line
    int m_aHand[kRowSlots];              // own cards in hand order, -1 after them
    int m_nHighBid = -1;                 // highest bid heard in this deal's auction
    int m_nDeclarer = -1;                // from the LEFTOVER line; -1 during the auction
    int m_aCardsLeft[kSeats] = {}; // cards each seat still holds
    CLastPlay m_last;                    // the play to beat; none when the next seat leads freely
    int m_nLastPlayer = -1;              // seat of the play to beat
    int m_nPasses = 0;                   // passes since the last play
};
