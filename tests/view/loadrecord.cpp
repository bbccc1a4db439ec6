// Opens a record as the viewer opens it and says what it holds, so tests can run the viewer's loading as a
// program of its own (under a memory limit, say): "N games", then "stops at line L: why" when it stops
// before the end, or "cannot read: why".
#include "tools/view/matchrecord.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: view-load-record RECORD\n");
        return 2;
    }
    const CMatchRecord record = ReadMatchRecord(QString::fromLocal8Bit(argv[1]));
    if (!record.m_bOpened) {
        std::printf("cannot read: %s\n", record.m_strStop.toUtf8().constData());
        return 0;
    }
    std::printf("%zu games\n", record.m_vGames.size());
    if (record.m_nStopLine > 0)
        std::printf("stops at line %d: %s\n", record.m_nStopLine, record.m_strStop.toUtf8().constData());
    return 0;
}
