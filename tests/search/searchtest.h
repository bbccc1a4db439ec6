// A table in the test process for the search engine's tests: the deal model referees a deal between three
// seats, each a function that answers the protocol's lines, with every line built by the referee's own
// line builders and every answer read by its readers. Each answer is checked as the unattended referee
// checks it: an acknowledgement for every line, a bid of 0..3, a play the deal model accepts.
#pragma once

#include "protocol/lines.h"
#include "rules/deal.h"
#include "tools/search-engine/searchengine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A seat: the answer to a line given without its line end; false for "Exit".
using CSeat = std::function<bool(const std::string& line, std::string& reply)>;

template <class Engine> CSeat SeatOf(Engine& engine) {
    return [&engine](const std::string& line, std::string& reply) { return engine.Answer(line, reply); };
}

// A seat that bids 0 and passes at every play: it only ever plays when it must lead, which it never
// must while another seat declares and it never plays.
inline CSeat PassingSeat() {
    auto seat = std::make_shared<char>('A');
    return [seat](const std::string& line, std::string& reply) {
        if (line.rfind("DEAL ", 0) == 0)
            *seat = line[5];
        reply = line == "BID WHAT"    ? std::string("BID ") + *seat + "0\n"
                : line == "PLAY WHAT" ? std::string("PLAY ") + *seat + "-1\n"
                                      : "OK\n";
        return line != "Exit";
    };
}

inline std::unique_ptr<CSearchEngine> SearchEngine(int playouts, std::uint64_t seed = 1) {
    CSearchOptions options;
    options.nPlayouts = playouts;
    options.nThinkMs = 0;
    options.nSeed = seed;
    return std::make_unique<CSearchEngine>(options);
}

struct CDealResult {
    bool bPlayed = false; // false for a deal voided in the auction
    int nDeclarer = -1;
    int aScore[kSeats] = {};
    int nDefenderSpring = 0;
    std::vector<std::string> vAnswers[kSeats]; // each seat's answers to its questions, in order
};

class CTestTable {
public:
    explicit CTestTable(std::array<CSeat, kSeats> seats) : m_aSeat(std::move(seats)) {}

    // Plays deal `game` of the match with the 54 `cards`; false, with a test failure, at the first answer
    // the referee would refuse.
    bool PlayDeal(const int* cards, int game, CDealResult& result) {
        result = CDealResult{};
        char line[kDealLineBytes];
        if (!m_bGreeted) {
            for (int s = 0; s < kSeats; ++s)
                if (!Tell(s, kLineHandshake))
                    return false;
            m_bGreeted = true;
        }
        FormatInfoLine(line, sizeof line, 1, 4, game, 9, 9, 3150);
        if (!TellAll(line, -1))
            return false;
        CDeal deal;
        deal.Deal(cards, FirstBidder(game));
        for (int s = 0; s < kSeats; ++s) {
            FormatDealLine(line, sizeof line, deal.Hand(s), s);
            if (!Tell(s, line))
                return false;
        }
        while (deal.Phase() == kPhaseAuction) {
            const int seat = deal.Turn();
            const std::string reply = Ask(seat, kLineBidWhat, result);
            const int bid =
                reply.size() == 7 && reply.compare(0, 4, "BID ") == 0 && reply[4] == SeatLetter(seat)
                    ? ParseBidReply(reply.c_str())
                    : -1;
            if (bid < 0 || bid > kTopBid) {
                ADD_FAILURE() << "seat " << seat << " bids \"" << reply << "\"";
                return false;
            }
            deal.Bid(bid);
            FormatBidLine(line, sizeof line, seat, bid);
            if (!TellAll(line, seat))
                return false;
        }
        if (deal.Phase() == kPhaseVoid)
            return true;
        result.nDeclarer = deal.Declarer();
        FormatLeftoverLine(line, sizeof line, result.nDeclarer, deal.Leftover());
        if (!TellAll(line, -1))
            return false;
        while (deal.Phase() == kPhasePlay) {
            const int seat = deal.Turn();
            const std::string reply = Ask(seat, kLinePlayWhat, result);
            int row[kRowSlots];
            ClearRow(row);
            const bool shaped = reply.size() > 7 && reply.size() <= kPlayReplyBytes &&
                                reply.compare(0, 5, "PLAY ") == 0 && reply[5] == SeatLetter(seat) &&
                                reply.back() == '\n';
            const int code = shaped && ParsePlayReply(reply.c_str(), row) ? deal.Play(row) : kPlayNotAHand;
            if (code != kPlayAccepted) {
                ADD_FAILURE() << "seat " << seat << " plays \"" << reply << "\": code " << code;
                return false;
            }
            if (row[0] < 0)
                FormatPassLine(seat, line);
            else
                FormatPlayLine(line, sizeof line, row, CountCards(row), seat);
            if (!TellAll(line, seat))
                return false;
        }
        if (!TellAll(kLineGameOver, -1))
            return false;
        result.bPlayed = true;
        result.nDefenderSpring = deal.DefenderSpring();
        for (int s = 0; s < kSeats; ++s)
            result.aScore[s] = deal.Score(s);
        return true;
    }

private:
    static std::string WithoutLineEnd(const char* line) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // An acknowledged line: one short answer.
    bool Tell(int seat, const char* line) {
        std::string reply;
        m_aSeat[seat](WithoutLineEnd(line), reply);
        if (reply.empty() || reply.size() > kAckBytes || reply.back() != '\n') {
            ADD_FAILURE() << "seat " << seat << " acknowledges \"" << line << "\" with \"" << reply << "\"";
            return false;
        }
        return true;
    }

    bool TellAll(const char* line, int except) {
        for (int s = 0; s < kSeats; ++s)
            if (s != except && !Tell(s, line))
                return false;
        return true;
    }

    std::string Ask(int seat, const char* line, CDealResult& result) {
        std::string reply;
        m_aSeat[seat](WithoutLineEnd(line), reply);
        result.vAnswers[seat].push_back(reply);
        return reply;
    }

    std::array<CSeat, kSeats> m_aSeat;
    bool m_bGreeted = false;
};

// The 54 codes shuffled by `random`.
inline std::array<int, kPackSize> ShuffledPack(CRandom& random) {
    std::array<int, kPackSize> cards;
    for (int i = 0; i < kPackSize; ++i)
        cards[i] = i;
    for (int i = kPackSize - 1; i > 0; --i)
        std::swap(cards[i], cards[random.Below(i + 1)]);
    return cards;
}
