// Helpers of the match tests: engines made of the scripted test engine or the sample engine behind small
// launch scripts (so each seat has its own script and its own record of what it heard), a deal set of
// our own, and a table to play games on.
#pragma once

#include "engine/enginepipe.h"
#include "match/table.h"
#include "rules/dealrules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A recorded game's bids as (seat, bid) pairs, and a recorded play's cards.
inline std::vector<std::pair<int, int>> Bids(const CGameRecord& record) {
    std::vector<std::pair<int, int>> bids;
    for (const CRecordBid& bid : record.m_vBids)
        bids.emplace_back(bid.m_nSeat, bid.m_nBid);
    return bids;
}
inline std::vector<int> PlayedCards(const CRecordPlay& play) {
    std::vector<int> cards;
    for (int i = 0; i < kRowSlots && play.m_aCards[i] >= 0; ++i)
        cards.push_back(play.m_aCards[i]);
    return cards;
}
// Reads a record line that must be a game.
inline bool ParseRecordLine(const std::string& line, CGameRecord& record) {
    std::string why;
    const bool read = ParseRecordLine(line, record, why);
    EXPECT_TRUE(read) << why;
    return read;
}

// A deal whose hands are the codes in order: West 0..16, South 17..33, East 34..50, leftover 51..53.
struct COrderedDeal {
    int m_aCodes[kPackSize];
    COrderedDeal() {
        for (int i = 0; i < kPackSize; ++i)
            m_aCodes[i] = i;
    }
};

class CMatchFolder {
public:
    // Engines released by the tables still end in the background, writing what they heard: the folder
    // goes only after them.
    ~CMatchFolder() { CEnginePipe::WaitForEnginesToEnd(); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    void Write(const QString& name, const std::string& text) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::string Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // A launch script for the scripted engine: it answers from `name`.script and records what it heard
    // in `name`.heard.
    QString ScriptedEngine(const QString& name, const std::string& script) const {
        Write(name + QStringLiteral(".script"), script);
        return Launcher(name,
                        "KARVELON_TEST_SCRIPT='" + Path(name + QStringLiteral(".script")).toStdString() +
                            "' KARVELON_TEST_RECORD='" + Path(name + QStringLiteral(".heard")).toStdString() +
                            "' exec '" SCRIPT_ENGINE_PATH "'\n");
    }

    // A launch script with the given shell body.
    QString Launcher(const QString& name, const std::string& body) const {
        const QString path = Path(name + QStringLiteral(".sh"));
        Write(name + QStringLiteral(".sh"), "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

inline CGameSetup GameOn(const int* deal, int number, const QString (&paths)[kSeats]) {
    static const char* const kNames[kSeats] = {"west", "south", "east"};
    CGameSetup setup;
    setup.m_nDeal = number;
    setup.m_pDeal = deal;
    for (int s = 0; s < kSeats; ++s) {
        setup.m_aSeats[s].m_nIndex = s;
        setup.m_aSeats[s].m_strName = kNames[s];
        setup.m_aSeats[s].m_command.m_strProgram = paths[s].toStdString();
    }
    return setup;
}

// How often `text` holds `part`.
inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
