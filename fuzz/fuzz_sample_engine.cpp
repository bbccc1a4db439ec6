// The sample engine's side of the protocol on any lines at all, cut as its main loop cuts them: each line
// is answered, with an answer that ends in a line end, until "Exit".
#include "tools/sample-engine/sampleengine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSampleEngine engine;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0, end; at < input.size() && (end = input.find('\n', at)) != std::string::npos;
         at = end + 1) {
        std::string line = input.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string reply;
        if (!engine.Answer(line, reply))
            break;
        if (reply.empty() || reply.back() != '\n')
            std::abort();
    }
    return 0;
}
