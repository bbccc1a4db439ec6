// Remote seats against local engines, in one run on the loopback interface: the same exchanges through
// an engine link over a remote channel (the seat server, the real karvelon-seat, the engine as its child)
// and over a child channel. Three yardsticks, each a ratio to the local time measured beside it, in
// alternating rounds because the machine is shared:
//   - one line and its answer, with an engine that answers at once (the link's own cost, all of it);
//   - a table event, a line to each of three seats and their three answers: three local engines against
//     one remote and two local;
//   - a whole game's conversation of each seat, recorded at a local table with the sample engine and
//     replayed line by line;
//   - whole games at a match table, as karvelon-match plays them, with the sample engine: three local
//     engines against one remote and two local, and against three remote (three seat clients); the
//     records are checked to be the local table's.
// Beside the first, what the wire itself costs on this machine: one round trip of a few bytes over a
// loopback TCP connection to a thread that echoes them, against one through a pipe pair, in the same
// rounds; a remote line can cost no less than a local one plus the difference.
//
//   build/tests/bench/bench_remote
#include "deals/dealset.h"
#include "engine/enginepipe.h"
#include "match/remoteengines.h"
#include "match/seatserver.h"
#include "match/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A program started as it is, with no arguments.
inline CChildCommand ChildCommandOf(const QString& path) {
    CChildCommand command;
    command.m_strProgram = path.toStdString();
    return command;
}

constexpr int kRounds = 7;
constexpr int kExchanges = 1000;
constexpr int kTableGames = kDealsPerSet; // a deal set's games at each table in a round
constexpr int kEvents = 700;
constexpr char kInfo[] = "INFO 1,4,1,9,9,3150\n";

using Link = std::unique_ptr<CEnginePipe>;

// South's engine reached through its seat client, West's and East's run here.
class CSouthRemote final : public CEngineFactory {
public:
    explicit CSouthRemote(const CSeatServer& server) : m_server(server) {}
    std::unique_ptr<CEngineChannel> MakeChannel(const CSeatEngine& engine, int table,
                                                const std::shared_ptr<CErrorLog>& errors) override {
        return engine.m_nIndex == 1 ? m_server.MakeChannel(engine.m_strName, table)
                                    : m_local.MakeChannel(engine, table, errors);
    }
    bool RunsHere(const CSeatEngine& engine) const override { return engine.m_nIndex != 1; }

private:
    const CSeatServer& m_server;
    CLocalEngines m_local;
};

Link Quiet(Link link) {
    link->SetLogFile(QString());
    return link;
}
Link Local(const QString& path) { return Quiet(std::make_unique<CEnginePipe>(path, nullptr)); }
Link Remote(const CSeatServer& server, int table) {
    return Quiet(std::make_unique<CEnginePipe>(server.MakeChannel("bench", table), nullptr));
}

bool Exchange(CEnginePipe& link, const char* line, int size) {
    char reply[kPlayReplyBytes + 1];
    return link.Send(line) == 1 && link.ReadReply(reply, size, kAnswerTimeoutMs) == CEnginePipe::kReadOk;
}

// Mean microseconds of one line and its answer.
double ExchangeUs(CEnginePipe& link) {
    for (int i = 0; i < 50; ++i)
        Exchange(link, kInfo, kAckBytes);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kExchanges; ++i)
        if (!Exchange(link, kInfo, kAckBytes))
            return -1;
    return clock.nsecsElapsed() / 1000.0 / kExchanges;
}

// Mean microseconds of one round trip of 20 bytes to a thread that echoes them: over a loopback TCP
// connection (both ends without delay, as the seat wire's) or through a pair of pipes.
double EchoUs(bool tcp) {
    int ends[2] = {-1, -1}; // this side's: write, read
    int echo[2] = {-1, -1}; // the echo's: read, write
    int listener = -1;
    if (tcp) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        ends[0] = ends[1] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connect(ends[0], reinterpret_cast<sockaddr*>(&address), sizeof address);
        echo[0] = echo[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int one = 1;
        setsockopt(ends[0], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(echo[0], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    } else {
        int there[2], back[2];
        if (pipe2(there, O_CLOEXEC) != 0 || pipe2(back, O_CLOEXEC) != 0)
            return -1;
        ends[0] = there[1];
        echo[0] = there[0];
        echo[1] = back[1];
        ends[1] = back[0];
    }
    std::thread echoing([echo] {
        char bytes[64];
        for (ssize_t n; (n = read(echo[0], bytes, sizeof bytes)) > 0;)
            if (write(echo[1], bytes, static_cast<size_t>(n)) != n)
                break;
    });
    char bytes[64];
    QElapsedTimer clock;
    for (int i = -50; i < kExchanges; ++i) {
        if (i == 0)
            clock.start();
        if (write(ends[0], kInfo, sizeof kInfo - 1) != sizeof kInfo - 1 ||
            read(ends[1], bytes, sizeof bytes) <= 0)
            break;
    }
    const double us = clock.nsecsElapsed() / 1000.0 / kExchanges;
    if (tcp) {
        shutdown(ends[0], SHUT_RDWR);
        echoing.join();
        close(ends[0]);
        close(echo[0]);
        close(listener);
    } else {
        close(ends[0]);
        echoing.join();
        close(echo[0]);
        close(echo[1]);
        close(ends[1]);
    }
    return us;
}

// Mean microseconds of a table event: the line to every seat first, then every answer.
double EventUs(CEnginePipe* const* links) {
    char reply[kAckBytes + 1];
    QElapsedTimer clock;
    for (int i = -50; i < kEvents; ++i) {
        if (i == 0)
            clock.start();
        for (int s = 0; s < kSeats; ++s)
            links[s]->Send(kInfo);
        for (int s = 0; s < kSeats; ++s)
            if (links[s]->ReadReply(reply, kAckBytes, kAnswerTimeoutMs) != CEnginePipe::kReadOk)
                return -1;
    }
    return clock.nsecsElapsed() / 1000.0 / kEvents;
}

// A game log's entries: each line written or read, followed by the log's own line break.
std::vector<std::string> LogEntries(const QString& path) {
    QFile file(path);
    const std::string log = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    std::vector<std::string> entries;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\n\n", at);
        if (end == std::string::npos)
            break;
        entries.push_back(log.substr(at, end + 1 - at));
        at = end + 2;
    }
    return entries;
}

int ReplyBytesFor(const std::string& line) {
    return line == kLineBidWhat ? kBidReplyBytes : line == kLinePlayWhat ? kPlayReplyBytes : kAckBytes;
}

// Microseconds of one seat's whole conversation, its engine started afresh.
double ConversationUs(Link link, const std::vector<std::string>& entries) {
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i + 1 < entries.size(); i += 2)
        if (!Exchange(*link, entries[i].c_str(), ReplyBytesFor(entries[i])))
            return -1;
    return clock.nsecsElapsed() / 1000.0;
}

// Microseconds of the deal set's games at `table`, every seat's engine given by `seats`; -1 when a game
// is not played cleanly or differs from `scores` (filled by the first table that plays them).
double TableGamesUs(CMatchTable& table, const CSeatEngine (&seats)[kSeats], const int (*deals)[kPackSize],
                    std::vector<std::array<int, kSeats>>& scores) {
    QElapsedTimer clock;
    clock.start();
    for (int d = 0; d < kTableGames; ++d) {
        CGameSetup setup;
        setup.m_nGame = d;
        setup.m_nDeal = d + 1;
        setup.m_pDeal = deals[d];
        for (int s = 0; s < kSeats; ++s)
            setup.m_aSeats[s] = seats[s];
        CGameRecord record;
        if (table.PlayGame(setup, record) != kGamePlayed || record.HasFault())
            return -1;
        const std::array<int, kSeats> score = {record.m_aScores[0], record.m_aScores[1], record.m_aScores[2]};
        if (scores.size() <= static_cast<size_t>(d))
            scores.push_back(score);
        else if (scores[d] != score)
            return -1;
    }
    return clock.nsecsElapsed() / 1000.0;
}

// The means, and the median of the rounds' ratios: each round measures the two back to back, so the median
// holds up on a machine that others load.
void Report(const char* what, const std::vector<double>& local, const std::vector<double>& remote,
            const char* localName, const char* remoteName, const char* unit, double scale,
            const char* against = "local") {
    double l = 0, r = 0;
    std::vector<double> ratios;
    for (size_t i = 0; i < local.size(); ++i) {
        l += local[i] / static_cast<double>(local.size());
        r += remote[i] / static_cast<double>(remote.size());
        ratios.push_back(remote[i] / local[i]);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.empty() ? 0
                          : ratios.size() % 2 == 1
                              ? ratios[ratios.size() / 2]
                              : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("%s\n  %-34s %8.1f %s\n  %-34s %8.1f %s = %.2f x %s, median of rounds   (rounds:", what,
                localName, l / scale, unit, remoteName, r / scale, unit, median, against);
    for (size_t i = 0; i < local.size(); ++i)
        std::printf(" %.2f", remote[i] / local[i]);
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString instant = QStringLiteral(INSTANT_ENGINE_PATH);
    const QString sample = QStringLiteral(SAMPLE_ENGINE_PATH);

    CSeatServer server;
    std::string why;
    const std::string token = MakeSeatToken();
    CSeatServerSettings settings;
    if (!server.AddSeat("bench", token, why) || !server.Listen(settings, why)) {
        std::fprintf(stderr, "bench_remote: %s\n", why.c_str());
        return 1;
    }
    // One seat client plays the instant engine for the lines and the table events; a second one, below,
    // the sample engine for the game.
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(SEAT_CLIENT_PATH),
                 {QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(server.Port()),
                  QStringLiteral("--token"), QString::fromStdString(token), instant});
    if (!server.WaitForSeat("bench", 10000)) {
        std::fprintf(stderr, "bench_remote: the seat client did not connect\n");
        return 1;
    }

    std::vector<double> localLine, remoteLine, localEvent, mixedEvent, pipeEcho, tcpEcho;
    for (int round = 0; round < kRounds; ++round) {
        localLine.push_back(ExchangeUs(*Local(instant)));
        remoteLine.push_back(ExchangeUs(*Remote(server, 1)));
        pipeEcho.push_back(EchoUs(false));
        tcpEcho.push_back(EchoUs(true));
        {
            Link links[kSeats] = {Local(instant), Local(instant), Local(instant)};
            CEnginePipe* seats[kSeats] = {links[0].get(), links[1].get(), links[2].get()};
            localEvent.push_back(EventUs(seats));
        }
        {
            Link links[kSeats] = {Local(instant), Remote(server, 2), Local(instant)};
            CEnginePipe* seats[kSeats] = {links[0].get(), links[1].get(), links[2].get()};
            mixedEvent.push_back(EventUs(seats));
        }
    }
    server.EndMatch();
    client.waitForFinished(10000);

    // A game's conversations with the sample engine: recorded at a local table, then replayed.
    QTemporaryDir dir;
    int deals[kDealsPerSet][kPackSize];
    CDealRandom random(11);
    ShuffleDealSet(random, deals);
    static const char* const kNames[kSeats] = {"west", "south", "east"};
    {
        CTableSettings table;
        table.m_strLogDir = dir.path();
        CMatchTable match(table);
        CGameSetup setup;
        setup.m_nDeal = 4;
        setup.m_pDeal = deals[3];
        for (int s = 0; s < kSeats; ++s)
            setup.m_aSeats[s] = CSeatEngine{s, kNames[s], ChildCommandOf(sample)};
        CGameRecord record;
        if (match.PlayGame(setup, record) != kGamePlayed || record.HasFault()) {
            std::fprintf(stderr, "bench_remote: the sample engines' game was not played\n");
            return 1;
        }
    }
    std::vector<std::string> conversations[kSeats];
    size_t lines = 0;
    for (int s = 0; s < kSeats; ++s) {
        conversations[s] = LogEntries(dir.filePath(QStringLiteral("table1-%1.log").arg(kNames[s])));
        lines += conversations[s].size() / 2;
    }
    CSeatServer gameServer;
    const std::string gameToken = MakeSeatToken();
    if (!gameServer.AddSeat("bench", gameToken, why) || !gameServer.Listen(settings, why)) {
        std::fprintf(stderr, "bench_remote: %s\n", why.c_str());
        return 1;
    }
    QProcess gameClient;
    gameClient.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gameClient.start(QStringLiteral(SEAT_CLIENT_PATH),
                     {QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(gameServer.Port()),
                      QStringLiteral("--token"), QString::fromStdString(gameToken), sample});
    if (!gameServer.WaitForSeat("bench", 10000)) {
        std::fprintf(stderr, "bench_remote: the seat client did not connect\n");
        return 1;
    }
    std::vector<double> localGame, remoteGame;
    for (int round = 0; round < 2 * kRounds; ++round) {
        double local = 0, remote = 0;
        for (int s = 0; s < kSeats; ++s) {
            local += ConversationUs(Local(sample), conversations[s]);
            remote += ConversationUs(Remote(gameServer, s + 1), conversations[s]);
        }
        localGame.push_back(local);
        remoteGame.push_back(remote);
    }
    gameServer.EndMatch();
    gameClient.waitForFinished(10000);

    // Whole games at match tables: one seat client for each of the three seats, the sample engine each.
    CSeatServer tableServer;
    QProcess tableClients[kSeats];
    for (int s = 0; s < kSeats; ++s) {
        const std::string seatToken = MakeSeatToken();
        if (!tableServer.AddSeat(kNames[s], seatToken, why)) {
            std::fprintf(stderr, "bench_remote: %s\n", why.c_str());
            return 1;
        }
        tableClients[s].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tableClients[s].setProgram(QStringLiteral(SEAT_CLIENT_PATH));
        tableClients[s].setArguments({QStringLiteral("--token"), QString::fromStdString(seatToken), sample});
    }
    if (!tableServer.Listen(settings, why)) {
        std::fprintf(stderr, "bench_remote: %s\n", why.c_str());
        return 1;
    }
    for (QProcess& seatClient : tableClients) {
        seatClient.setArguments(
            QStringList{QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(tableServer.Port())} +
            seatClient.arguments());
        seatClient.start();
    }
    if (!tableServer.WaitForSeats(10000, 10000, [](const std::vector<std::string>&) {}).empty()) {
        std::fprintf(stderr, "bench_remote: the seat clients did not connect\n");
        return 1;
    }
    // The same engines at each table; whether each is reached through its seat client is the table's
    // engine factory's to say.
    CSeatEngine seats[kSeats];
    for (int s = 0; s < kSeats; ++s)
        seats[s] = CSeatEngine{s, kNames[s], ChildCommandOf(sample)};
    CRemoteEngines allRemote(tableServer);
    CSouthRemote southRemote(tableServer);
    std::vector<double> localTable, mixedTable, remoteTable;
    {
        // One table of each kind, numbered apart so that each remote engine runs once per table, as in a
        // match; their engines are started in a first round, not measured.
        CTableSettings tableSettings;
        CMatchTable local(tableSettings);
        tableSettings.m_nTable = 2;
        tableSettings.m_pEngines = &southRemote;
        CMatchTable mixed(tableSettings);
        tableSettings.m_nTable = 3;
        tableSettings.m_pEngines = &allRemote;
        CMatchTable remote(tableSettings);
        std::vector<std::array<int, kSeats>> scores;
        for (int round = -1; round < kRounds; ++round) {
            const double l = TableGamesUs(local, seats, deals, scores);
            const double m = TableGamesUs(mixed, seats, deals, scores);
            const double r = TableGamesUs(remote, seats, deals, scores);
            if (l < 0 || m < 0 || r < 0) {
                std::fprintf(stderr, "bench_remote: a game at a match table was not the local table's\n");
                return 1;
            }
            if (round < 0)
                continue;
            localTable.push_back(l);
            mixedTable.push_back(m);
            remoteTable.push_back(r);
        }
    }
    tableServer.EndMatch();
    for (QProcess& seatClient : tableClients)
        seatClient.waitForFinished(10000);
    CEnginePipe::WaitForEnginesToEnd();

    Report("one line and its answer, an engine that answers at once:", localLine, remoteLine, "local engine",
           "remote engine", "us", 1);
    Report("the wire itself: a round trip of the same bytes to a thread that echoes them:", pipeEcho, tcpEcho,
           "through pipes", "over loopback TCP", "us", 1, "pipes");
    Report("a table event, a line to each of three seats and their answers:", localEvent, mixedEvent,
           "three local engines", "one remote, two local", "us", 1);
    char what[160];
    std::snprintf(what, sizeof what,
                  "a game's conversation of each seat, sample engine (%zu lines answered):", lines);
    Report(what, localGame, remoteGame, "local engines", "remote engines", "ms", 1000);
    std::snprintf(what, sizeof what, "%d games at a match table, sample engine:", kTableGames);
    Report(what, localTable, mixedTable, "three local engines", "one remote, two local", "ms", 1000);
    Report(what, localTable, remoteTable, "three local engines", "three remote", "ms", 1000);
    return 0;
}
