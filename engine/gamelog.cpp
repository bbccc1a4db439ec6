// The game log: every line to or from the engine, in the log list and appended to Gamelog.log.
#include "engine/appendfile.h"
#include "engine/enginepipe.h"

#include <QFile>

#include <cstdio>

void CEnginePipe::MirrorLine(const char* text) {
    if (m_pOwner)
        m_pOwner->AddLogEntry(text);
    LogLine(text);
}

// The file is opened for each line and closed right after, so every line is in it at once and other
// programs may read it at any time. A file that cannot be written stops nothing.
int CEnginePipe::LogLine(const char* text) {
    if (m_logFileName.isEmpty())
        return 0;
    int error = 0;
    std::FILE* logFile = OpenToAppend(m_logFileName.constData(), error);
    if (logFile == nullptr)
        return 0;
    std::fputs(text, logFile);
    std::fputc('\n', logFile);
    std::fclose(logFile);
    return 1;
}

void CEnginePipe::SetLogFile(const QString& path) { m_logFileName = QFile::encodeName(path); }
