// The sample engine's side of the protocol: every informational line is acknowledged, the questions are
// answered from what the lines told it, and nothing is ever written unasked.
#include "tools/sample-engine/sampleengine.h"

#include "protocol/lines.h"

bool CSampleEngine::Answer(const std::string& line, std::string& reply) {
    reply = kLineAck;
    const CRefereeLine heard = ReadRefereeLine(line);
    switch (heard.m_nKind) {
    case kHeardExit:
        return false;
    case kHeardBidWhat:
        m_view.TakeTurn();
        reply = ChooseBidReply();
        break;
    case kHeardPlayWhat:
        m_view.TakeTurn();
        reply = ChoosePlayReply();
        break;
    case kHeardDeal:
        if (heard.m_nSeat >= 0)
            m_view.Start(heard.m_nSeat, heard.m_aCards);
        break;
    case kHeardBid:
        m_view.HearBid(heard.m_nSeat, heard.m_nBid);
        break;
    case kHeardLeftover:
        m_view.HearLeftover(heard.m_nSeat, heard.m_aCards);
        break;
    case kHeardPlay:
        // The console never relays the engine's own plays; a line that claims to is not counted twice.
        m_view.HearPlay(heard.m_nSeat, heard.m_aCards);
        break;
    default:
        // Everything else (the handshake, INFO, GAME OVER, a line of a later protocol) is only
        // acknowledged.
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
    m_view.OwnPlay(play);
    return FormatPlayReply(m_view.Seat(), play, CountCards(play));
}
