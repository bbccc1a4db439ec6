// The sample engine's side of the protocol: what it knows of the deal from the console's lines, and the
// answer to each line.
#pragma once

#include "rules/seatview.h"
#include "tools/sample-engine/strategy.h"

#include <string>

class CSampleEngine {
public:
    // The answer to one line from the console, given without its line end; false when the line gets
    // none ("Exit"), after which the conversation is over.
    bool Answer(const std::string& line, std::string& reply);

private:
    std::string ChooseBidReply();
    std::string ChoosePlayReply();

    CSeatView m_view; // what its seat has heard of the deal
};
