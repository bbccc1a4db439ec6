// Card rows for tests, written as faces: "333 444 5 6" is three 3s, three 4s, a 5 and a 6. Faces are
// 3-9, T (10), J, Q, K, A, 2; "BJ" and "RJ" are the black and red joker; "#17" is the code 17 itself.
// Repeated faces take the suits in order (clubs, diamonds, hearts, spades), so the codes are distinct.
#pragma once

#include "rules/rules.h"

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

using Row = std::array<int, kRowSlots>;

inline Row EmptyRow() {
    Row row;
    row.fill(kEmpty);
    return row;
}

inline Row Codes(std::initializer_list<int> codes) {
    Row row = EmptyRow();
    int i = 0;
    for (int c : codes)
        row[i++] = c;
    return row;
}

inline int FaceRank(char face) {
    static const std::string kFaces = "3456789TJQKA2";
    auto at = kFaces.find(face);
    if (at == std::string::npos)
        throw std::invalid_argument(std::string("unknown face ") + face);
    return static_cast<int>(at);
}

inline Row Faces(const std::string& text) {
    Row row = EmptyRow();
    int used[14] = {};
    int n = 0;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "BJ" || token == "RJ") {
            row[n++] = token == "BJ" ? kBlackJoker : kRedJoker;
        } else if (token[0] == '#') {
            row[n++] = std::atoi(token.c_str() + 1);
        } else {
            for (char face : token) {
                int r = FaceRank(face);
                row[n++] = 4 * r + used[r]++;
            }
        }
    }
    return row;
}
