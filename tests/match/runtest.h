// Runs of the karvelon-match program as a user starts it: its exit code, what it printed and its record.
#pragma once

#include "match/matchtest.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <sstream>
#include <vector>

struct CRun {
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

// `path` goes before the folders of PATH when it is given.
inline CRun RunMatch(const QStringList& args, const QString& folder, const QString& path = QString()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (!path.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        process.setProcessEnvironment(env);
    }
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

// A record without what differs between two runs of one match: the think times and the header's date.
inline std::string WithoutTimes(const std::string& record) {
    static const QRegularExpression times(
        QStringLiteral(",\"bid_ms\":\\[[0-9,]*\\],\"play_ms\":\\[[0-9,]*\\]"));
    static const QRegularExpression date(QStringLiteral("\"date\":\"[^\"]*\""));
    return QString::fromStdString(record).remove(times).remove(date).toStdString();
}

// Standings without the think-time columns, which differ between two runs of one match.
inline std::string WithoutThinkTimes(const std::string& standings) {
    static const QRegularExpression columns(QStringLiteral(" +([0-9]+ ms|-) +([0-9]+ ms|-)  "));
    return QString::fromStdString(standings).replace(columns, QStringLiteral("  ")).toStdString();
}

// The game lines of a record, without its header.
inline std::string GameLines(const std::string& record) {
    std::string games;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("{\"match\":"))
            games += line + "\n";
    return games;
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
