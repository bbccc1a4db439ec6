// What the karvelon-match program says of a match's results: a gauntlet's sequential test that meets the
// whole pool from its first games and leaves its verdict in the record, standings that tell games left
// unplayed by that verdict from games missing, and name the missing games and the shards of any mix of
// splits that would hold them; the standings as JSON and CSV, agreeing with the text; and the records
// --resume refuses to go on with.
#include "deals/dealset.h"
#include "match/runtest.h"
#include "record/textformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace {

// The record's game lines, read.
std::vector<CGameRecord> Games(const std::string& record) {
    std::vector<CGameRecord> games;
    std::istringstream in(GameLines(record));
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("{\"verdict\":"))
            continue;
        CGameRecord game;
        if (ParseRecordLine(line, game))
            games.push_back(game);
    }
    return games;
}

std::string OneDecimal(double value) { return Printf("%+.1f", value); }

// Every number the text standings show is the JSON's, rounded as the text rounds it: the engines' rows,
// the crosstable's and the verdict's.
void ExpectJsonAgreesWithText(const std::string& text, const QJsonObject& json) {
    std::map<std::string, QJsonObject> engines;
    for (const QJsonValue& row : json.value("engines").toArray())
        engines[row.toObject().value("name").toString().toStdString()] = row.toObject();
    std::map<std::pair<std::string, std::string>, QJsonObject> pairs;
    for (const QJsonValue& row : json.value("crosstable").toArray())
        pairs[{row.toObject().value("a").toString().toStdString(),
               row.toObject().value("b").toString().toStdString()}] = row.toObject();
    std::map<std::string, std::string> faults;
    for (const QJsonValue& row : json.value("faults").toArray()) {
        std::string kinds;
        for (const char* kind : {"bid", "crash", "play", "timeout", "withdrawn"})
            if (row.toObject().value(kind).toInt() > 0)
                kinds += (kinds.empty() ? "" : ", ") + std::string(kind) + " " +
                         std::to_string(row.toObject().value(kind).toInt());
        faults[row.toObject().value("engine").toString().toStdString()] = kinds.empty() ? "none" : kinds;
    }

    static const QRegularExpression engineRow(QStringLiteral(
        "^(\\S+) +(\\d+) +(-?\\d+) +([+-]\\d+\\.\\d) +(\\d+\\.\\d) +(\\d+) of (\\d+) +(\\d+) of "
        "(\\d+) .*  (none|[a-z]+ \\d+.*)$"));
    static const QRegularExpression pairRow(QStringLiteral(
        "^(\\S+) +vs (\\S+) +(\\d+) deals: better (\\d+), worse (\\d+), even (\\d+); ([+-]\\d+\\.\\d) ± "
        "(\\d+\\.\\d) a deal"));
    std::istringstream in(text);
    int engineRows = 0, pairRows = 0;
    for (std::string line; std::getline(in, line);) {
        const QString l = QString::fromStdString(line);
        if (const auto m = engineRow.match(l); m.hasMatch()) {
            SCOPED_TRACE(line);
            ++engineRows;
            const QJsonObject e = engines.at(m.captured(1).toStdString());
            EXPECT_EQ(m.captured(2).toInt(), e.value("games").toInt());
            EXPECT_EQ(m.captured(3).toInt(), e.value("total").toInt());
            EXPECT_EQ(m.captured(4).toStdString(), OneDecimal(e.value("mean").toDouble()));
            EXPECT_EQ(m.captured(5).toStdString(), Printf("%.1f", e.value("ci95").toDouble()));
            EXPECT_EQ(m.captured(6).toInt(), e.value("declarer_won").toInt());
            EXPECT_EQ(m.captured(7).toInt(), e.value("declared").toInt());
            EXPECT_EQ(m.captured(8).toInt(), e.value("defender_won").toInt());
            EXPECT_EQ(m.captured(9).toInt(), e.value("defended").toInt());
            EXPECT_EQ(m.captured(10).toStdString(), faults.at(m.captured(1).toStdString()));
        } else if (const auto p = pairRow.match(l); p.hasMatch()) {
            SCOPED_TRACE(line);
            ++pairRows;
            const QJsonObject c = pairs.at({p.captured(1).toStdString(), p.captured(2).toStdString()});
            EXPECT_EQ(p.captured(3).toInt(), c.value("deals").toInt());
            EXPECT_EQ(p.captured(4).toInt(), c.value("better").toInt());
            EXPECT_EQ(p.captured(5).toInt(), c.value("worse").toInt());
            EXPECT_EQ(p.captured(6).toInt(), c.value("even").toInt());
            EXPECT_EQ(p.captured(7).toStdString(), OneDecimal(c.value("mean").toDouble()));
            EXPECT_EQ(p.captured(8).toStdString(), Printf("%.1f", c.value("ci95").toDouble()));
        }
    }
    EXPECT_EQ(engineRows, static_cast<int>(engines.size()));
    EXPECT_EQ(pairRows, static_cast<int>(pairs.size()));
    EXPECT_NE(text.find("Standings after " + std::to_string(json.value("games").toInt()) + " games\n"),
              std::string::npos);
    for (const QJsonValue& value : json.value("sequential_tests").toArray()) {
        const QJsonObject t = value.toObject();
        const std::string verdict = t.value("accepted").toString().toStdString() + " accepted after " +
                                    std::to_string(t.value("deals").toInt()) +
                                    " deals: " + t.value("a").toString().toStdString();
        EXPECT_NE(text.find(verdict), std::string::npos) << verdict;
        EXPECT_NE(text.find(Printf("mean difference %+.1f ± %.1f a deal; LLR %+.2f [%+.2f, %+.2f]",
                                   t.value("mean").toDouble(), t.value("ci95").toDouble(),
                                   t.value("llr").toDouble(), t.value("lower").toDouble(),
                                   t.value("upper").toDouble())),
                  std::string::npos)
            << text;
    }
}

// A candidate, the engine it is tested against and three more of the pool: the test stops the run, and
// the games it played meet the whole pool from the first deal on; the record ends with the verdict, which
// its standings print, with the games left unplayed counted as such and nothing missing; JSON and CSV say
// what the text says; a resume of the decided record plays nothing and adds nothing.
TEST(MatchResults, AGauntletTestMeetsThePoolAndItsRecordKeepsTheVerdict) {
    CMatchFolder folder;
    const QString weak = QStringLiteral(INSTANT_ENGINE_PATH);
    const QStringList args = {"--seed",
                              "1",
                              "--sets",
                              "20",
                              "--quiet",
                              "--gauntlet",
                              "--sprt",
                              "new:old",
                              "--sprt-delta",
                              "300",
                              "new=" SAMPLE_ENGINE_PATH,
                              "old=" + weak,
                              "p1=" + weak,
                              "p2=" + weak,
                              "p3=" + weak};
    const CRun run = RunMatch(args, folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    ASSERT_NE(run.m_strOut.find("H1 accepted after"), std::string::npos) << run.m_strOut;
    const std::string record = folder.Read(QStringLiteral("match.jsonl"));
    const std::vector<CGameRecord> games = Games(record);
    const long long matchGames = 6LL * 20 * kDealsPerSet * 3;
    ASSERT_GE(games.size(), 10u);
    ASSERT_LT(static_cast<long long>(games.size()), matchGames / 2);
    std::set<std::string> met;
    for (std::size_t k = 0; k < games.size() / 10; ++k) {
        EXPECT_EQ(games[k].m_nGame, static_cast<int>(k)) << "the record is not in game order";
        for (const std::string& engine : games[k].m_aEngines)
            met.insert(engine);
    }
    EXPECT_EQ(met, (std::set<std::string>{"new", "old", "p1", "p2", "p3"}));
    const std::string last = record.substr(record.rfind('\n', record.size() - 2) + 1);
    EXPECT_TRUE(last.starts_with(R"({"verdict":{"test":"sprt","a":"new","b":"old","delta":300,)")) << last;

    const CRun text = RunMatch({"standings", "match.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(text.m_nExit, 0) << text.m_strErr;
    const std::string verdict = run.m_strOut.substr(run.m_strOut.find("SPRT new vs old"));
    EXPECT_NE(text.m_strOut.find(verdict), std::string::npos) << text.m_strOut;
    EXPECT_NE(text.m_strOut.find("Not played: " + std::to_string(matchGames - games.size()) +
                                 " of the match's " + std::to_string(matchGames) +
                                 " games, left out once the sequential test had decided\n"),
              std::string::npos)
        << text.m_strOut;
    EXPECT_EQ(
        QString::fromStdString(text.m_strOut).indexOf(QStringLiteral("missing"), 0, Qt::CaseInsensitive), -1)
        << text.m_strOut;
    EXPECT_EQ(text.m_strOut.find("resume"), std::string::npos) << text.m_strOut;
    // The run's own standings are the record's.
    EXPECT_EQ(WithoutThinkTimes(run.m_strOut.substr(run.m_strOut.find("Standings after"))),
              WithoutThinkTimes(text.m_strOut));

    const CRun json = RunMatch({"standings", "--format", "json", "match.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(json.m_nExit, 0) << json.m_strErr;
    QJsonParseError error;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.m_strOut), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.m_strOut;
    EXPECT_EQ(object.value("games").toInt(), static_cast<int>(games.size()));
    const QJsonObject match = object.value("match").toObject();
    EXPECT_EQ(match.value("games").toInt(), matchGames);
    EXPECT_EQ(match.value("missing").toInt(), 0);
    EXPECT_EQ(match.value("not_played_by_decision").toInt(),
              matchGames - static_cast<long long>(games.size()));
    EXPECT_EQ(object.value("engines").toArray().size(), 5);
    EXPECT_EQ(object.value("crosstable").toArray().size(), 10);
    ASSERT_EQ(object.value("sequential_tests").toArray().size(), 1);
    EXPECT_EQ(object.value("sequential_tests").toArray()[0].toObject().value("accepted").toString(), "H1");
    ExpectJsonAgreesWithText(text.m_strOut, object);

    // CSV: the same rows, a table after another.
    const CRun csv = RunMatch({"standings", "--format=csv", "match.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(csv.m_nExit, 0) << csv.m_strErr;
    std::istringstream tables(csv.m_strOut);
    std::vector<std::vector<std::string>> table;
    std::vector<std::vector<std::vector<std::string>>> all;
    for (std::string line;;) {
        const bool more = static_cast<bool>(std::getline(tables, line));
        if (!more || line.empty()) {
            all.push_back(table);
            table.clear();
            if (!more)
                break;
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        table.push_back(fields);
    }
    ASSERT_EQ(all.size(), 4u) << csv.m_strOut; // engines, crosstable, faults, the test
    ASSERT_EQ(all[0].size(), 6u);
    EXPECT_EQ(all[0][0][0], "engine");
    for (int e = 0; e < 5; ++e) {
        const QJsonObject row = object.value("engines").toArray()[e].toObject();
        EXPECT_EQ(all[0][e + 1][0], row.value("name").toString().toStdString());
        EXPECT_EQ(std::stoi(all[0][e + 1][3]), row.value("total").toInt());
        EXPECT_EQ(std::stod(all[0][e + 1][4]), row.value("mean").toDouble());
    }
    EXPECT_EQ(all[1].size(), 11u);
    EXPECT_EQ(all[2][0],
              (std::vector<std::string>{"engine", "bid", "play", "timeout", "crash", "withdrawn"}));
    EXPECT_EQ(all[3][1][6], "H1");

    const CRun again = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
    EXPECT_EQ(again.m_nExit, 0) << again.m_strErr;
    EXPECT_EQ(folder.Read(QStringLiteral("match.jsonl")), record);
    EXPECT_NE(again.m_strOut.find(verdict), std::string::npos) << again.m_strOut;

    const CRun format = RunMatch({"standings", "--format", "xml", "match.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(format.m_nExit, 2);
    EXPECT_NE(format.m_strErr.find("standings --format is text, json or csv"), std::string::npos);
}

// A match split in eight whose third shard was lost and played again split in sixteen (3/16 and 11/16,
// the second unfinished): the standings name the missing games and, for each split, the shard that would
// hold them; a split finer than the match's deals names no shard that holds nothing.
TEST(MatchResults, MissingGamesAreNamedByTheShardsOfEverySplit) {
    CMatchFolder folder;
    const QStringList args =
        QStringList{"--seed", "1", "--sets", "4", "--quiet"} + SampleEngines({"a", "b", "c"});
    QStringList records;
    for (const char* shard : {"1/8", "2/8", "4/8", "5/8", "6/8", "7/8", "8/8", "3/16", "11/16"}) {
        const QString out = QStringLiteral("shard-%1.jsonl").arg(QString(shard).replace('/', '-'));
        const CRun run = RunMatch(args + QStringList{"--shard", shard, "--out", out}, folder.Path(QString()));
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
        records << out;
    }
    // Shard 11/16 holds deals 10 and 26 of the match's 36, games 30-32 and 78-80; it stopped after two.
    const std::string eleven = folder.Read(QStringLiteral("shard-11-16.jsonl"));
    std::size_t cut = 0;
    for (int line = 0; line < 3; ++line)
        cut = eleven.find('\n', cut) + 1;
    folder.Write(QStringLiteral("shard-11-16.jsonl"), eleven.substr(0, cut));
    const CRun standings = RunMatch(QStringList{"standings"} + records, folder.Path(QString()));
    ASSERT_EQ(standings.m_nExit, 0) << standings.m_strErr;
    EXPECT_NE(standings.m_strOut.find(
                  "Standings after 104 games\n"
                  "Missing 4 of the match's 108 games; of the split in 8: not among the records: "
                  "shard 3/8; of the split in 16: unfinished (resume them): shard 11/16 lacks 4\n"
                  "Games missing: 32, 78-80\n"),
              std::string::npos)
        << standings.m_strOut;
    const CRun json =
        RunMatch(QStringList{"standings", "--format", "json"} + records, folder.Path(QString()));
    const QJsonObject match =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.m_strOut)).object().value("match").toObject();
    EXPECT_EQ(match.value("missing").toInt(), 4);
    EXPECT_EQ(QJsonDocument(match.value("missing_ranges").toArray()).toJson(QJsonDocument::Compact),
              "[[32,32],[78,80]]");
    EXPECT_EQ(
        QJsonDocument(match.value("missing_by_shard").toArray()).toJson(QJsonDocument::Compact),
        R"([{"among_records":false,"lacks":4,"shard":[3,8]},{"among_records":true,"lacks":4,"shard":[11,16]}])");

    // Shard 11/16 lost as well: it is named as not among the records, as 3/8 is.
    QFile::remove(folder.Path(QStringLiteral("shard-11-16.jsonl")));
    records.removeLast();
    const CRun lost = RunMatch(QStringList{"standings"} + records, folder.Path(QString()));
    EXPECT_NE(
        lost.m_strOut.find("Missing 6 of the match's 108 games; of the split in 8: not among the records: "
                           "shard 3/8; of the split in 16: not among the records: shard 11/16\n"
                           "Games missing: 30-32, 78-80\n"),
        std::string::npos)
        << lost.m_strOut;

    // Thirty shards of a match of nine deals: only shards 1/30 to 9/30 hold games.
    const CRun first =
        RunMatch(QStringList{"--seed", "1", "--quiet", "--shard", "1/30", "--out", "thirty.jsonl"} +
                     SampleEngines({"a", "b", "c"}),
                 folder.Path(QString()));
    ASSERT_EQ(first.m_nExit, 0) << first.m_strErr;
    const CRun thirty = RunMatch({"standings", "thirty.jsonl"}, folder.Path(QString()));
    EXPECT_NE(
        thirty.m_strOut.find("Missing 24 of the match's 27 games; not among the records: shards 2/30, 3/30, "
                             "4/30, 5/30, 6/30, 7/30, 8/30, 9/30\nGames missing: 3-26\n"),
        std::string::npos)
        << thirty.m_strOut;
}

// --resume goes on only with a record this runner can go on with: not with a name that is no record (a
// mistyped --out), not with a record whose games are numbered in the older order, group by group (its
// header says no order, or it has no header), and not with games whose cards are not this match's; each
// is refused with why, and the record is left as it was. Standings still read the older record.
TEST(MatchResults, ResumeRefusesWhatItCannotGoOnWith) {
    CMatchFolder folder;
    const QStringList args = QStringList{"--seed", "1", "--quiet", "--shard", "1/9", "--out", "r.jsonl"} +
                             SampleEngines({"x", "y", "z"});
    const CRun missing = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
    EXPECT_EQ(missing.m_nExit, 2);
    EXPECT_NE(missing.m_strErr.find("r.jsonl: there is no such record to go on with: check the name given to "
                                    "--out, or leave out --resume to begin the match"),
              std::string::npos)
        << missing.m_strErr;
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("r.jsonl"))));

    ASSERT_EQ(RunMatch(args, folder.Path(QString())).m_nExit, 0);
    const std::string record = folder.Read(QStringLiteral("r.jsonl"));
    const std::string header = record.substr(0, record.find('\n') + 1);
    ASSERT_NE(header.find(R"("games":27,"order":2,"groups":1}})"), std::string::npos) << header;
    std::string old = record;
    old.erase(old.find(R"(,"order":2,"groups":1)"), 21);
    // The first game replaced by a game of other cards (the ordered deal) at the same place.
    const std::string firstGame = GameLines(record).substr(0, GameLines(record).find('\n') + 1);
    const std::string otherCards =
        R"({"game":0,"group":0,"set":1,"deal":1,"seating":0,"engines":["x","y","z"],)"
        R"("hands":[[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16],[17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33],)"
        R"([34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50],[51,52,53]],"bids":[[0,0],[1,0],[2,0]],)"
        R"("declarer":-1,"bid":-1,"plays":[],"bombs":0,"rocket":0,"springs":[2,1],"scores":[0,0,0],"fault":null})"
        "\n";
    std::string cards = record;
    cards.replace(cards.find(firstGame), firstGame.size(), otherCards);
    struct CCase {
        const char* m_szName;
        std::string m_strRecord;
        std::string m_strSays;
    };
    const std::string older =
        "the record's games are numbered group by group (it was begun by an older runner), "
        "and this runner numbers them deal by deal: it cannot go on with it";
    for (const CCase& c : {CCase{"OldHeader", old, "r.jsonl, line 1: " + older},
                           CCase{"NoHeader", GameLines(record), "r.jsonl, line 1: " + older},
                           CCase{"OtherCards", cards,
                                 "r.jsonl, line 2: game 0 is not a game of this match: its "
                                 "cards are not set 1, deal 1 of this match's deals"}}) {
        SCOPED_TRACE(c.m_szName);
        folder.Write(QStringLiteral("r.jsonl"), c.m_strRecord);
        const CRun resume = RunMatch(args + QStringList{"--resume"}, folder.Path(QString()));
        EXPECT_EQ(resume.m_nExit, 2);
        EXPECT_NE(resume.m_strErr.find(c.m_strSays), std::string::npos) << resume.m_strErr;
        EXPECT_EQ(folder.Read(QStringLiteral("r.jsonl")), c.m_strRecord);
    }
    // A record of the older order: in the order by group shard K/9 held the games K - 1 modulo 9, which in a
    // match of one group and one set are the games of those numbers now too. Standings name the shards so.
    ASSERT_EQ(RunMatch({"--seed", "1", "--quiet", "--out", "whole.jsonl", "x=" SAMPLE_ENGINE_PATH,
                        "y=" SAMPLE_ENGINE_PATH, "z=" SAMPLE_ENGINE_PATH},
                       folder.Path(QString()))
                  .m_nExit,
              0);
    std::istringstream whole(GameLines(folder.Read(QStringLiteral("whole.jsonl"))));
    std::string oldShard = old.substr(0, old.find('\n') + 1);
    int index = 0;
    for (std::string line; std::getline(whole, line); ++index)
        if (index % 9 == 0)
            oldShard += line + "\n";
    folder.Write(QStringLiteral("r.jsonl"), oldShard);
    const CRun standings = RunMatch({"standings", "r.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(standings.m_nExit, 0) << standings.m_strErr;
    EXPECT_NE(
        standings.m_strOut.find("Standings after 3 games\nMissing 24 of the match's 27 games; not among the "
                                "records: shards 2/9, 3/9, 4/9, 5/9, 6/9, 7/9, 8/9, 9/9\n"
                                "Games missing: 1-8, 10-17, 19-26\n"),
        std::string::npos)
        << standings.m_strOut;
    // The games of the order by deal under that header are not its shard's.
    folder.Write(QStringLiteral("r.jsonl"), old);
    EXPECT_NE(
        RunMatch({"standings", "r.jsonl"}, folder.Path(QString()))
            .m_strErr.find("r.jsonl, line 3: game 1 is not a game of this match: it is not in shard 1/9"),
        std::string::npos);
}

} // namespace
