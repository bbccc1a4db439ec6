// Remote engines and their seat clients.
#include "match/remoteengines.h"

#include "match/clock.h"
#include "match/options.h"
#include "match/seatserver.h"
#include "match/table.h"
#include "record/header.h"
#include "record/textformat.h"

#include <algorithm>

namespace {

constexpr int kSeatReportMs = 10000;    // how often the seat clients still awaited are named
constexpr int kClientWaitSliceMs = 200; // how often a wait for a client looks at the others' verdict
constexpr int kRemoteStartTries = 3;    // starts a connected client left unanswered, before it is given up

} // namespace

CRemoteEngines::CRemoteEngines(const CRunOptions& options, const std::atomic<bool>* stop,
                               std::function<void(const std::string&)> say)
    : m_pOptions(&options), m_pStop(stop), m_say(std::move(say)), m_aMissedMs(options.m_engines.size(), -1),
      m_aGone(options.m_engines.size()), m_aStartMissedMs(options.m_engines.size(), -1),
      m_aUnanswered(options.m_engines.size(), 0) {
    m_clock.start();
}

CRemoteEngines::CRemoteEngines(CSeatServer& server) : m_pServer(&server) { m_clock.start(); }

CRemoteEngines::~CRemoteEngines() { Close(false); }

bool CRemoteEngines::Any() const {
    return m_pOptions != nullptr && std::any_of(m_pOptions->m_engines.begin(), m_pOptions->m_engines.end(),
                                                [](const CEngineEntry& engine) { return engine.IsRemote(); });
}

bool CRemoteEngines::IsRemote(int index) const {
    return m_pOptions != nullptr && index >= 0 && index < static_cast<int>(m_pOptions->m_engines.size()) &&
           m_pOptions->m_engines[index].IsRemote();
}

std::unique_ptr<CEngineChannel> CRemoteEngines::MakeChannel(const CSeatEngine& engine, int table,
                                                            const std::shared_ptr<CErrorLog>& errors) {
    if (m_pServer != nullptr) {
        std::unique_ptr<CEngineChannel> channel = m_pServer->MakeChannel(engine.m_strName, table);
        if (channel != nullptr || IsRemote(engine.m_nIndex))
            return channel;
    }
    return m_local.MakeChannel(engine, table, errors);
}

bool CRemoteEngines::RunsHere(const CSeatEngine& engine) const {
    return m_pServer == nullptr || !m_pServer->HasSeat(engine.m_strName);
}

// A remote engine whose client answered that it cannot start it, or never answered while connected, cannot
// be started either: the run stops for it as for a local one. One whose client was away is waited for.
bool CRemoteEngines::Mendable(int index) const {
    if (!IsRemote(index))
        return true;
    if (m_pServer == nullptr)
        return false;
    const CRemoteSeat::FailedStart failure =
        m_pServer->LastFailedStart(m_pOptions->m_engines[index].m_strName);
    return failure == CRemoteSeat::kStartRefused || failure == CRemoteSeat::kStartUnanswered;
}

// Listens for the remote engines' seat clients and waits for every one of them to connect, naming those
// still awaited; the header then names each remote engine's client by its address. False with `error` and
// the exit code when the server cannot listen (2), a client did not connect in time (3) or the run was
// stopped meanwhile.
bool CRemoteEngines::Open(CMatchHeader& header, std::string& error, int& exitCode) {
    exitCode = kExitBadUsage;
    if (!Any())
        return true;
    const CRunOptions& options = *m_pOptions;
    auto seats = std::make_unique<CSeatServer>();
    for (const CEngineEntry& engine : options.m_engines)
        if (engine.IsRemote() && !seats->AddSeat(engine.m_strName, engine.m_strToken, error))
            return false;
    CSeatServerSettings settings;
    settings.m_strHost = options.m_strListenHost;
    settings.m_nPort = options.m_nListenPort;
    settings.m_strTlsCert = options.m_strTlsCert;
    settings.m_strTlsKey = options.m_strTlsKey;
    settings.m_bInsecure = options.m_bInsecure;
    settings.m_report = m_say;
    if (!seats->Listen(settings, error))
        return false;
    m_pOwned = std::move(seats);
    m_pServer = m_pOwned.get();

    const int timeoutMs = options.m_nConnectTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::string> missing = m_pServer->WaitForSeats(
        timeoutMs, kSeatReportMs,
        [&](const std::vector<std::string>& names) {
            const qint64 left = std::max<qint64>(0, timeoutMs - clock.elapsed());
            m_say("waiting for the seat clients of " + Joined(names, ", ") + " (" +
                  SecondsText((left + 500) / 1000 * 1000) + " left)");
        },
        m_pStop);
    if (Stopping()) {
        error = "stopped while waiting for the seat clients: nothing was played";
        exitCode = kExitStopped;
        return false;
    }
    if (!missing.empty()) {
        error = "the seat clients of " + Joined(missing, ", ") + " did not connect within " +
                SecondsText(timeoutMs) + ": nothing was played (--connect-timeout waits longer)";
        exitCode = kExitNoEngine;
        return false;
    }
    for (CHeaderEngine& engine : header.m_vEngines)
        if (engine.m_bRemote)
            engine.m_strAddress = m_pServer->ClientAddress(engine.m_strName);
    return true;
}

// The match is over: every client is told so and ends its engines. Otherwise (stopped, or refused) each
// client's connection is only closed, and it connects again by itself to a resumed run.
void CRemoteEngines::Close(bool matchOver) {
    if (m_pOwned == nullptr)
        return;
    if (matchOver) {
        m_pOwned->EndMatch();
    } else {
        for (const CEngineEntry& engine : m_pOptions->m_engines)
            if (engine.IsRemote())
                m_pOwned->Disconnect(engine.m_strName);
    }
    m_pServer = nullptr;
    m_pOwned.reset();
}

// Before a game every remote engine in it needs its client connected. A client that dropped is waited for
// by every table until the same moment, --connect-timeout after a table first missed it; an engine whose
// client does not come back by then is withdrawn.
bool CRemoteEngines::AwaitEngines(const CGameSetup& setup) {
    if (m_pOptions == nullptr || m_pServer == nullptr)
        return true;
    const int timeoutMs = m_pOptions->m_nConnectTimeoutMs;
    for (int s = 0; s < kSeats; ++s) {
        const CSeatEngine& seat = setup.m_aSeats[s];
        const int engine = seat.m_nIndex;
        if (!IsRemote(engine))
            continue;
        for (;;) {
            const bool connected = m_pServer->IsConnected(seat.m_strName);
            qint64 leftMs = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_aGone[engine].empty())
                    break;
                qint64& missed = m_aMissedMs[engine];
                if (connected) {
                    missed = -1;
                    break;
                }
                if (missed < 0) {
                    missed = m_clock.elapsed();
                    m_say("engine " + seat.m_strName + ": waiting up to " + SecondsText(timeoutMs) +
                          " for its seat client to come back");
                }
                leftMs = missed + timeoutMs - m_clock.elapsed();
                if (leftMs <= 0) {
                    m_aGone[engine] =
                        "withdrawn: its seat client did not come back within " + SecondsText(timeoutMs);
                    m_say("engine " + seat.m_strName +
                          " is withdrawn: its seat client did not come back within " +
                          SecondsText(timeoutMs) +
                          "; its games still to play are charged to it without playing them");
                    break;
                }
            }
            if (Stopping())
                return false;
            m_pServer->WaitForSeat(seat.m_strName,
                                   static_cast<int>(std::min<qint64>(leftMs, kClientWaitSliceMs)), m_pStop);
        }
    }
    return true;
}

std::string CRemoteEngines::AwayWithdrawal(int index) const {
    if (!IsRemote(index))
        return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aGone[index];
}

// A remote engine whose client was away or dropped just as it was being started is no fault of the game's:
// the game is begun again once the client is back, as long as --connect-timeout allows from the first start
// of the game that missed it, however often it drops. Only starts a connected client did not answer are
// counted, a few at most; an answer that it cannot start the engine ends the tries.
bool CRemoteEngines::StartAgain(const CGameSetup& setup, int seat, int tries) {
    const CSeatEngine& failed = setup.m_aSeats[seat];
    const int index = failed.m_nIndex;
    if (!IsRemote(index) || m_pServer == nullptr || m_pOptions == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (tries == 1) {
        m_aStartMissedMs[index] = -1;
        m_aUnanswered[index] = 0;
    }
    switch (m_pServer->LastFailedStart(failed.m_strName)) {
    case CRemoteSeat::kStartUnreached:
        if (m_aStartMissedMs[index] < 0)
            m_aStartMissedMs[index] = m_clock.elapsed();
        return m_clock.elapsed() - m_aStartMissedMs[index] < m_pOptions->m_nConnectTimeoutMs;
    case CRemoteSeat::kStartUnanswered:
        return ++m_aUnanswered[index] < kRemoteStartTries;
    default:
        return false;
    }
}
