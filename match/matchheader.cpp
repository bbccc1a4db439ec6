// The record's header of a match the runner plays.
#include "match/matchheader.h"

#include "cli/commandline.h"
#include "match/engineentry.h"

#include <QDateTime>

#include <algorithm>

CMatchHeader MatchHeader(const CRunOptions& o, const CMatchPlan& plan) {
    CMatchHeader h;
    h.m_strVersion = KarvelonVersion();
    h.m_strDate = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    h.m_vArguments = o.m_vArguments;
    for (const CEngineEntry& engine : o.m_engines) {
        CHeaderEngine& e = h.m_vEngines.emplace_back();
        e.m_strName = engine.m_strName;
        e.m_bRemote = engine.IsRemote();
        e.m_strCmd = engine.m_strCmd;
        e.m_vArgs = engine.m_command.m_vArgs;
        e.m_strDir = engine.m_strDir;
        // Only each variable's name is kept, the text before its first '=': "KEY=VALUE" is kept as
        // "KEY", and a variable without '=' is kept whole.
        for (const std::string& variable : engine.m_command.m_vEnv)
            e.m_vEnv.push_back(variable.substr(0, variable.find('=')));
        e.m_strSha256 = engine.m_strSha256;
        e.m_vFiles = engine.m_vFiles;
        e.m_vFingerprints = engine.m_vFingerprints;
    }
    // A seeded match is told by its seed and set count; a match from a file by that file's name
    // and hash, and only whether a key was given, not the key.
    if (o.m_bHasSeed) {
        h.m_strDeals = "seed";
        h.m_nSeed = o.m_nSeed;
        h.m_nSets = o.m_nSets;
    } else {
        // With --keys the keyed file is named and hashed; otherwise the --deals file is.
        h.m_strDeals = o.m_strKeys.isEmpty() ? "deals" : "keys";
        const QString& file = o.m_strKeys.isEmpty() ? o.m_strDeals : o.m_strKeys;
        h.m_strDealFile = file.toStdString();
        h.m_strDealSha256 = FileSha256(file);
        h.m_bKey = o.m_bHasKey;
    }
    // Any seating setting other than all is recorded as "rotate".
    h.m_strSeatings = o.m_nSeatings == kSeatingsAll ? "all" : "rotate";
    h.m_nTimeoutMs = o.m_table.m_nTimeoutMs;
    h.m_nGameTimeMs = o.m_table.m_nGameTimeMs;
    h.m_nIncrementMs = o.m_table.m_nIncrementMs;
    h.m_nStartTimeoutMs = o.m_table.m_nStartTimeoutMs;
    h.m_nMaxFaults = o.m_nMaxFaults;
    // The INFO line's values in a fixed order: round, total rounds, total games, advance, top
    // score.
    const int info[CMatchHeader::kInfoValues] = {o.m_table.m_nRound, o.m_table.m_nTotalRounds,
                                                 o.m_table.m_nTotalGames, o.m_table.m_nAdvance,
                                                 o.m_table.m_nTopScore};
    std::copy(info, info + CMatchHeader::kInfoValues, h.m_aInfo);
    h.m_nShard = o.m_nShard;
    h.m_nShards = o.m_nShards;
    h.m_nGames = plan.GameCount();
    h.m_nGauntlet = o.m_nGauntlet;
    h.m_nOrder = kGameOrder;
    h.m_nGroups = plan.GroupCount();
    return h;
}
