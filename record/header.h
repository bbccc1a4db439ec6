// The record's header, its first line {"match": {...}}: the match that produced the games after it (the
// runner, the engines and their programs, the deals, seatings, clocks and INFO values, and the shard), so
// a record says what was played, --resume goes on only with the same match, and standings join only one
// match's records. Records written before the header existed have none and are read all the same.
#pragma once

#include <string>
#include <vector>

// A file an engine reads, as its entry names it (an argument, or files=), and its fingerprint: the
// SHA-256 of its bytes, or for a folder of the names and fingerprints of its files in sorted order.
struct CHeaderFile {
    std::string m_strPath; // as given, relative ones taken from the engine's folder
    std::string m_strSha256;
    bool m_bFolder = false;
};

struct CHeaderEngine {
    std::string m_strName;
    std::string m_strCmd; // the program as given
    std::vector<std::string> m_vArgs;
    std::string m_strDir;              // the working folder as given; empty: the runner's
    std::vector<std::string> m_vEnv;   // the names of the variables it is given, never their values
    std::string m_strSha256;           // of the program file started
    std::vector<std::string> m_vFiles; // files= as given: further files or folders it reads
    // Every argument that named a file when the match began, then every files= entry. Records begun
    // before files were fingerprinted have none.
    std::vector<CHeaderFile> m_vFingerprints;
    // A remote engine runs under a seat client on its entrant's machine: it has no command here, only
    // the address its client connected from first ("192.0.2.7:50412"), which no comparison counts.
    bool m_bRemote = false;
    std::string m_strAddress;
};

struct CMatchHeader {
    std::string m_strVersion;              // the runner's
    std::string m_strDate;                 // when the record was begun, UTC
    std::vector<std::string> m_vArguments; // the command line, less what changes no game, secrets hidden
    std::vector<CHeaderEngine> m_vEngines;
    // The deals: "seed" (m_nSeed, m_nSets), "deals" (a plain file) or "keys" (a keyed file, with the
    // key's presence and never the key).
    std::string m_strDeals;
    long long m_nSeed = 0;
    int m_nSets = 1;
    std::string m_strDealFile;
    std::string m_strDealSha256;
    bool m_bKey = false;
    std::string m_strSeatings; // "rotate" or "all"
    int m_nTimeoutMs = 0;
    int m_nGameTimeMs = 0;  // 0: none
    int m_nIncrementMs = 0; // added to the game time after each answer; 0: none
    int m_nStartTimeoutMs = 0;
    int m_nMaxFaults = 0; // 0: none
    // The INFO line's match values: round, total rounds, total games, advance, top score.
    static constexpr int kInfoValues = 5;
    int m_aInfo[kInfoValues] = {};
    int m_nShard = 1;
    int m_nShards = 1;
    long long m_nGames = 0; // of the whole match, every shard
    // A gauntlet's candidates, the first engines; 0 for a round robin of triples, and in a record begun
    // before the header named them.
    int m_nGauntlet = 0;
    // How the games are numbered: 2, set by set and deal by deal, every group's seatings of a deal in
    // turn; 1 (a header without "order"), group by group. With order 2, the number of groups, which
    // a game's shard is worked out from.
    int m_nOrder = 1;
    long long m_nGroups = 0;
};

// How the games of a record of `order` are numbered, in a few words: "group by group", "deal by deal".
const char* OrderText(int order);
// True for a line that is a header (whether or not it reads as a whole one).
bool IsHeaderLine(const std::string& line);
// The header's line, ended by "\n".
std::string FormatHeaderLine(const CMatchHeader& header);
// Reads a header line; false, with the reason, when it is not a whole header.
bool ParseHeaderLine(const std::string& line, CMatchHeader& header, std::string& why);
// What makes the match of `now` another than that of `was`, each in a few words ("--seed was 1, now 2",
// "engine b's program has changed"); empty for the same match. The date, the runner's version and the
// wording of the command line never count; the shard counts only with `withShard`.
std::vector<std::string> HeaderDifferences(const CMatchHeader& was, const CMatchHeader& now, bool withShard);
