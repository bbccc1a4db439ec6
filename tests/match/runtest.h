// Runs of the karvelon-match program as a user starts it: its exit code, what it printed and its record.
#pragma once

#include "match/matchtest.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <sstream>
#include <vector>

struct CRun {
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

inline CRun RunMatch(const QStringList& args, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(MATCH_PATH), args);
    CRun run;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "karvelon-match did not end";
        return run;
    }
    run.m_nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.m_strOut = process.readAllStandardOutput().toStdString();
    run.m_strErr = process.readAllStandardError().toStdString();
    return run;
}

// The record's lines, sorted, so records written in another order compare equal.
inline std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The sample engine under the given names.
inline QStringList SampleEngines(std::initializer_list<const char*> names) {
    QStringList engines;
    for (const char* name : names)
        engines << QStringLiteral("%1=%2").arg(QLatin1String(name), QStringLiteral(SAMPLE_ENGINE_PATH));
    return engines;
}
