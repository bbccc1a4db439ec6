// Splitting a command line into words as a POSIX shell does, without expanding anything.
#include "match/shellwords.h"

// Walks the text once and gathers the current word in `word`. `inWord` records that a word has
// begun even while it is still empty, so a quoted empty string is a word of its own: x '' y gives
// three words, the middle one empty.
bool SplitShellWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) {
                error = "a ' is not closed";
                return false;
            }
            // Single quotes take everything up to the next quote literally, backslashes and line
            // ends included. `i` jumps to the closing quote, so the loop's ++i moves past it.
            word.append(text, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Inside double quotes a backslash escapes only $ ` " \ and the line end.
            for (++i;; ++i) {
                if (i >= text.size()) {
                    error = "a \" is not closed";
                    return false;
                }
                if (text[i] == '"')
                    break;
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string("$`\"\\\n").find(text[i + 1]) != std::string::npos) {
                    // A backslash before a line end inside double quotes continues the line and
                    // adds nothing. A backslash before any other character stays in the word, and
                    // that character is then read on its own.
                    if (text[++i] != '\n')
                        word += text[i];
                } else {
                    word += text[i];
                }
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            if (text[++i] != '\n')
                word += text[i];
            else if (word.empty())
                inWord = false;
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    return true;
}
