// The sample engine's side of the protocol: every informational line is acknowledged, the questions are
// answered from what the lines told it, and nothing is ever written unasked.
#include "tools/sample-engine/sampleengine.h"

#include "protocol/lines.h"

bool CSampleEngine::Answer(const std::string& line, std::string& reply) {
    reply = kLineAck;
    switch (HearLine(m_view, ReadRefereeLine(line))) {
    case kHeardExit:
        return false;
    case kHeardBidWhat:
        reply = ChooseBidReply();
        break;
    case kHeardPlayWhat:
        reply = ChoosePlayReply();
        break;
    default:
        break;
    }
    return true;
}

std::string CSampleEngine::ChooseBidReply() {
    const int bid = ChooseBid(m_view.Hand(), m_view.HighBidHeard());
    m_view.OwnBid(bid);
    return FormatBidReply(m_view.Seat(), bid);
}

std::string CSampleEngine::ChoosePlayReply() {
    int cardsLeft[kSeats];
    for (int s = 0; s < kSeats; ++s)
        cardsLeft[s] = m_view.CardsLeft(s);
    int play[kRowSlots];
    ChoosePlay(m_view.Hand(), PlayContextOf(m_view.Deal(), m_view.Seat(), cardsLeft), play);
    m_view.PlayedOwn(play);
    return FormatPlayReply(m_view.Seat(), play, CountCards(play));
}
