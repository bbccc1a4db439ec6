// karvelon-sample-engine: a sample bot for the referee console. It reads the console's lines from its
// standard input and writes each answer to its standard output in one write, which the console takes
// with one read. It ends on "Exit" or at the end of its input.
#include "tools/sample-engine/lineloop.h"
#include "tools/sample-engine/sampleengine.h"

int main() {
    CSampleEngine engine;
    return ServeLines(
        [] {}, [&](const std::string& line, std::string& reply) { return engine.Answer(line, reply); });
}
