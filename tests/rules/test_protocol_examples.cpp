// The examples of docs/protocol.md that settle what a combination may hold, each read from the page and
// checked against the classifier and the key order, so the page says what the validation does.
#include "support/cards.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CExample {
    int m_nLine;
    std::string m_strCards; // as the page writes them: "3333 55", "10 J Q K A"
    std::string m_strType;  // "13 four with two singles", "none"
    std::string m_strKey;   // a face, or "–" where no key compares
};

// The rows of every table headed "| Cards | Type | Key | What it settles |".
std::vector<CExample> ReadExamples() {
    std::ifstream page(PROTOCOL_PAGE);
    EXPECT_TRUE(page.is_open()) << PROTOCOL_PAGE;
    const std::regex row(R"(^\| `([^`]+)` \| ([^|]+) \| ([^|]+) \| [^|]+ \|$)");
    std::vector<CExample> examples;
    bool inTable = false;
    int number = 0;
    for (std::string line; std::getline(page, line);) {
        ++number;
        if (line == "| Cards | Type | Key | What it settles |") {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0)
            continue;
        std::smatch match;
        if (!std::regex_match(line, match, row)) {
            EXPECT_FALSE(line.rfind("|", 0) == 0) << "line " << number << " is no example: " << line;
            inTable = false;
            continue;
        }
        examples.push_back({number, match[1], match[2], match[3]});
    }
    return examples;
}

// "10" is written T in the test's faces.
Row CardsOf(std::string text) {
    for (std::size_t at = text.find("10"); at != std::string::npos; at = text.find("10", at))
        text.replace(at, 2, "T");
    return Faces(text);
}

std::string KeyFace(int rank) {
    static const char* const kFaces[] = {"3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2"};
    return rank >= 0 && rank < 13 ? kFaces[rank] : "joker";
}

TEST(ProtocolExamples, SayWhatTheValidationDoes) {
    const std::vector<CExample> examples = ReadExamples();
    ASSERT_FALSE(examples.empty()) << "no example table found in " << PROTOCOL_PAGE;
    for (const CExample& e : examples) {
        SCOPED_TRACE("docs/protocol.md line " + std::to_string(e.m_nLine) + ": " + e.m_strCards);
        const Row cards = CardsOf(e.m_strCards);
        const int type = ClassifyHand(cards.data());
        if (e.m_strType == "none") {
            EXPECT_EQ(type, kIllegal);
            EXPECT_EQ(e.m_strKey, "–");
            continue;
        }
        EXPECT_EQ(std::to_string(type), e.m_strType.substr(0, e.m_strType.find(' ')));
        if (type == kRocket)
            EXPECT_EQ(e.m_strKey, "–");
        else
            EXPECT_EQ(KeyFace(KeyRank(cards.data())), e.m_strKey);
    }
}

} // namespace
