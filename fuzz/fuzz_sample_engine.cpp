// The sample engine's side of the protocol on any lines at all, cut as its main loop cuts them: each line
// is answered, with an answer that ends in a line end, until "Exit"; no line kept is longer than the
// loop keeps.
#include "tools/sample-engine/lineloop.h"
#include "tools/sample-engine/sampleengine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSampleEngine engine;
    CLineSplitter splitter;
    // Fed in two pieces, cut where the first byte says, as reads cut a pipe.
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    const char* const text = reinterpret_cast<const char*>(data);
    auto answer = [&](const std::string& line) {
        if (line.size() > kLineKeptBytes)
            std::abort();
        std::string reply;
        if (!engine.Answer(line, reply))
            return false;
        if (reply.empty() || reply.back() != '\n')
            std::abort();
        return true;
    };
    if (splitter.Take(text, cut, answer))
        splitter.Take(text + cut, size - cut, answer);
    return 0;
}
