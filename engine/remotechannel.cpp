// A remote engine's seat and channel: each question to the client is one frame, each answer one frame.
// The network's thread takes every connection's answers and raises the wakeup of the table that asked, so
// a table sleeps on its one wakeup whatever its seats are; a read or a wait given a time limit of its own
// sleeps on the seat's condition instead, as a start does.
#include "engine/remotechannel.h"

#include "protocol/lines.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes of a line a frame carries after its time limit.
constexpr int kLineChunkBytes = kMaxFramePayload - 4;

} // namespace

// ---- The network's side ---------------------------------------------------------------------------------

void CRemoteSeat::Connect(std::function<void(QByteArray)> send, std::string address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_send = std::move(send);
    m_bConnected = true;
    ++m_nConnection;
    m_strAddress = std::move(address);
    m_changed.notify_all();
}

void CRemoteSeat::Drop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_send = nullptr;
    m_bConnected = false;
    m_changed.notify_all();
    for (const auto& [table, slot] : m_slots)
        Wake(slot);
}

// An answer to what the slot asked; false when it is none. A frame that comes before the answer to the
// slot's start is from an engine the table has ended, and is let through as long as such answers may
// still come.
bool CRemoteSeat::TakeAnswer(CSlot& slot, const CFrame& frame) {
    const char kind = frame.m_cKind;
    if (kind == kFrameStarted) {
        if (slot.nAsk != kAskStart || PayloadNumber(frame.m_payload) != slot.nStart)
            return false;
        slot.bStarted = true;
        slot.nStale = 0;
        const int result = static_cast<unsigned char>(frame.m_payload[4]);
        slot.nStartCode = result;
        slot.nStartResult =
            result <= kEngineNoWorkingDir ? static_cast<EngineStart>(result) : kEngineNotStarted;
        slot.state.m_bRunning = slot.nStartResult == kEngineStarted;
        slot.nAsk = kAskNone;
        return true;
    }
    if (!slot.bStarted || slot.bClosed)
        return false;
    const bool reading = slot.nAsk == kAskRead;
    const bool awaiting = slot.nAsk == kAskAwait;
    if (kind == kFrameOutput && reading && frame.m_payload.size() <= slot.nReadSize) {
        slot.held = frame.m_payload;
    } else if (kind == kFrameAvailable && awaiting) {
        slot.bAvailable = true;
    } else if ((kind == kFrameEnded || kind == kFrameWriteFailed) && (reading || awaiting)) {
        if (!DecodeState(frame.m_payload, slot.state))
            return false;
        (kind == kFrameEnded ? slot.bOutputEnded : slot.bInputBroken) = true;
    } else {
        return false;
    }
    slot.nAsk = kAskNone;
    return true;
}

bool CRemoteSeat::OnFrame(const CFrame& frame) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_slots.find(frame.m_nTable);
    // Only engines started through this connection can answer on it.
    if (!m_bConnected || it == m_slots.end() || it->second.nConnection != m_nConnection)
        return false;
    CSlot& slot = it->second;
    if (TakeAnswer(slot, frame)) {
        // The table's wakeup may go once the slot is let go, so it is raised under the lock; a waiter on
        // the condition is told once the lock is free for it, so it does not wake only to wait for it.
        Wake(slot);
        lock.unlock();
        m_changed.notify_all();
        return true;
    }
    if (slot.nStale > 0 && (!slot.bStarted || slot.bClosed)) {
        --slot.nStale;
        return true;
    }
    return false;
}

// ---- The runner's side ----------------------------------------------------------------------------------

bool CRemoteSeat::IsConnected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bConnected;
}

std::string CRemoteSeat::Address() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strAddress;
}

int CRemoteSeat::Connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nConnection;
}

bool CRemoteSeat::WaitConnected(int ms) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                              [this] { return m_bConnected; });
}

void CRemoteSeat::Send(const QByteArray& frame) {
    if (m_send)
        m_send(frame);
}

CRemoteSeat::CSlot* CRemoteSeat::Held(int table, quint32 start) {
    const auto it = m_slots.find(table);
    return start != 0 && it != m_slots.end() && it->second.nStart == start ? &it->second : nullptr;
}

const CRemoteSeat::CSlot* CRemoteSeat::Held(int table, quint32 start) const {
    const auto it = m_slots.find(table);
    return start != 0 && it != m_slots.end() && it->second.nStart == start ? &it->second : nullptr;
}

// A start takes the table's slot from whichever channel held it; the client ends the engine it ran there
// before it starts the new one, and answers what it was asked before in order, so those answers come
// first.
CRemoteSeat::FailedStart CRemoteSeat::LastFailedStart() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLastFailure;
}

EngineStart CRemoteSeat::Start(int table, quint32& start, CWakeup* wakeup, FailedStart& failure, int& code) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const EngineStart result = StartLocked(lock, table, start, wakeup, failure, code);
    if (failure != kStartNotFailed)
        m_nLastFailure = failure;
    return result;
}

EngineStart CRemoteSeat::StartLocked(std::unique_lock<std::mutex>& lock, int table, quint32& start,
                                     CWakeup* wakeup, FailedStart& failure, int& code) {
    failure = kStartUnreached;
    code = kEngineNotStarted;
    CSlot& slot = m_slots[table];
    const bool sameConnection = slot.nConnection == m_nConnection;
    const int stale = sameConnection ? slot.nStale + (slot.nAsk != kAskNone ? 1 : 0) : 0;
    slot = CSlot{};
    slot.nStale = stale;
    slot.pWakeup = wakeup;
    start = slot.nStart = ++m_nLastStart;
    if (!m_bConnected)
        return kEngineNotStarted;
    slot.nConnection = m_nConnection;
    slot.nAsk = kAskStart;
    Send(EncodeFrame(table, kFrameStart, start));
    m_changed.wait_for(lock, std::chrono::milliseconds(kAnswerTimeoutMs),
                       [&] { return slot.nStart != start || slot.nAsk != kAskStart || Lost(slot); });
    if (slot.nStart != start)
        return kEngineNotStarted;
    if (slot.nAsk == kAskStart) {
        // No answer in time: whatever the client starts late is ended, and its answer let through.
        slot.nAsk = kAskNone;
        ++slot.nStale;
        slot.bClosed = true;
        if (!Lost(slot)) {
            failure = kStartUnanswered;
            Send(EncodeFrame(table, kFrameKill));
        }
        return kEngineNotStarted;
    }
    if (!slot.bStarted)
        return kEngineNotStarted; // the connection dropped first
    code = slot.nStartCode;
    failure = slot.nStartResult == kEngineStarted ? kStartNotFailed : kStartRefused;
    return slot.nStartResult;
}

bool CRemoteSeat::Write(int table, quint32 start, const char* bytes, int length, int timeoutMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CSlot* slot = Held(table, start);
    if (slot == nullptr || slot->bClosed || !slot->bStarted || Lost(*slot) || slot->bInputBroken ||
        !slot->state.m_bRunning)
        return false;
    for (int done = 0; done < length;) {
        const int chunk = std::min(length - done, kLineChunkBytes);
        Send(EncodeFrame(table, kFrameLine, static_cast<quint32>(std::max(timeoutMs, 0)), bytes + done,
                         chunk));
        done += chunk;
    }
    return true;
}

int CRemoteSeat::Read(int table, quint32 start, char* buffer, int size, int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        CSlot* slot = Held(table, start);
        if (slot == nullptr || size <= 0)
            return slot == nullptr ? -1 : 0;
        if (!slot->held.isEmpty()) {
            // Only when a read was asked for more bytes than this one takes is anything kept back.
            const int n = std::min(size, static_cast<int>(slot->held.size()));
            std::memcpy(buffer, slot->held.constData(), static_cast<size_t>(n));
            slot->held.remove(0, n);
            return n;
        }
        if (slot->bClosed || !slot->bStarted || Lost(*slot) || slot->bOutputEnded || slot->bInputBroken)
            return -1;
        if (slot->nAsk == kAskNone) {
            slot->nAsk = kAskRead;
            slot->nReadSize = std::min(size, kMaxFramePayload);
            slot->bAvailable = false;
            Send(EncodeFrame(table, kFrameRead, static_cast<quint32>(slot->nReadSize)));
        }
        if (ms <= 0)
            return 0;
        const bool changed = m_changed.wait_until(lock, deadline, [&] {
            const CSlot* now = Held(table, start);
            return now == nullptr || now->nAsk == kAskNone || Lost(*now);
        });
        if (!changed)
            return 0;
    }
}

bool CRemoteSeat::WaitReadable(int table, quint32 start, int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        CSlot* slot = Held(table, start);
        if (slot == nullptr)
            return false;
        if (!slot->held.isEmpty() || slot->bAvailable)
            return true;
        if (slot->bClosed || !slot->bStarted || Lost(*slot) || slot->bOutputEnded || slot->bInputBroken)
            return false;
        if (slot->nAsk == kAskNone) {
            slot->nAsk = kAskAwait;
            Send(EncodeFrame(table, kFrameAwait));
        }
        if (ms <= 0)
            return false;
        const bool changed = m_changed.wait_until(lock, deadline, [&] {
            const CSlot* now = Held(table, start);
            return now == nullptr || now->nAsk == kAskNone || Lost(*now);
        });
        if (!changed)
            return false;
    }
}

bool CRemoteSeat::OutputEnded(int table, quint32 start) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CSlot* slot = Held(table, start);
    if (slot == nullptr)
        return true;
    if (!slot->held.isEmpty())
        return false;
    if (slot->bClosed || !slot->bStarted || Lost(*slot) || slot->bOutputEnded)
        return true;
    return slot->bInputBroken && slot->state.m_bOutputEnded;
}

bool CRemoteSeat::IsRunning(int table, quint32 start) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CSlot* slot = Held(table, start);
    return slot != nullptr && !slot->bClosed && slot->bStarted && !Lost(*slot) && slot->state.m_bRunning;
}

CEngineEnd CRemoteSeat::HowEnded(int table, quint32 start) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CSlot* slot = Held(table, start);
    CEngineEnd end;
    if (slot == nullptr || slot->bClosed || !slot->bStarted || slot->nStartResult != kEngineStarted)
        return end;
    if (Lost(*slot)) {
        end.m_nHow = kEndLinkLost;
    } else if (slot->state.m_nHow == kEndedExit || slot->state.m_nHow == kEndedSignal) {
        end.m_nHow = slot->state.m_nHow == kEndedExit ? kEndExited : kEndSignalled;
        end.m_nValue = slot->state.m_nValue;
    }
    return end;
}

// Ends (kFrameKill) or releases (kFrameRelease) the table's engine; a question still open is withdrawn,
// and its answer, should it come, let through.
void CRemoteSeat::Close(int table, quint32 start, char kind, int graceMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSlot* slot = Held(table, start);
    if (slot == nullptr || slot->bClosed)
        return;
    slot->bClosed = true;
    // The table that closes it waits on it no more, and its wakeup may go before the slot does.
    slot->pWakeup = nullptr;
    if (slot->nAsk != kAskNone)
        ++slot->nStale;
    slot->nAsk = kAskNone;
    slot->held.clear();
    if (!Lost(*slot))
        Send(kind == kFrameRelease ? EncodeFrame(table, kind, static_cast<quint32>(std::max(graceMs, 0)))
                                   : EncodeFrame(table, kind));
    m_changed.notify_all();
}

// ---- The channel ----------------------------------------------------------------------------------------

CRemoteChannel::~CRemoteChannel() { End(); }

EngineStart CRemoteChannel::Start() {
    return m_pSeat->Start(m_nTable, m_nStart, m_pWakeup, m_nFailure, m_nStartCode);
}

std::string CRemoteChannel::StartFailure(const std::string& name, EngineStart /*result*/) const {
    return "cannot start remote engine " + name + ": " + RemoteStartProblem(m_nFailure, m_nStartCode);
}

bool CRemoteChannel::Write(const char* bytes, int length, int timeoutMs) {
    return m_pSeat->Write(m_nTable, m_nStart, bytes, length, timeoutMs);
}

int CRemoteChannel::Read(char* buffer, int size, int ms) {
    return m_pSeat->Read(m_nTable, m_nStart, buffer, size, ms);
}

bool CRemoteChannel::WaitReadable(int ms) { return m_pSeat->WaitReadable(m_nTable, m_nStart, ms); }

bool CRemoteChannel::OutputEnded() const { return m_pSeat->OutputEnded(m_nTable, m_nStart); }

bool CRemoteChannel::IsRunning() const { return m_pSeat->IsRunning(m_nTable, m_nStart); }

CEngineEnd CRemoteChannel::HowEnded() const { return m_pSeat->HowEnded(m_nTable, m_nStart); }

void CRemoteChannel::End() { m_pSeat->Close(m_nTable, m_nStart, kFrameKill, 0); }

void CRemoteChannel::Release(int graceMs) { m_pSeat->Close(m_nTable, m_nStart, kFrameRelease, graceMs); }

// The reasons of a local program's start (StartProblem), as the seat client gives them: the runner knows
// no path on the entrant's machine.
std::string RemoteStartProblem(CRemoteSeat::FailedStart failure, int code) {
    if (failure == CRemoteSeat::kStartUnreached)
        return "its seat client is not connected";
    if (failure == CRemoteSeat::kStartUnanswered)
        return "its seat client did not answer in time";
    const std::string says = "its seat client says ";
    switch (code) {
    case kEngineNoProgram:
        return says + "the program does not exist";
    case kEngineIsFolder:
        return says + "the program is a folder, not a program";
    case kEngineNotAFile:
        return says + "the program is not a file that can be run";
    case kEngineNotExecutable:
        return says + "the program may not be run (it is not runnable: chmod +x)";
    case kEngineBadFormat:
        return says + "the program is not a program its system can run: neither a program built for that "
                      "machine nor a script whose first line (#!/bin/sh, say) names its interpreter";
    case kEngineNoInterpreter:
        return says + "the program is a script whose #! line names an interpreter that cannot be run";
    case kEngineNoWorkingDir:
        return says + "the program's folder does not exist";
    case kEngineNoPipes:
        return says + "the pipes to the program could not be made (too many open files?)";
    case kStartedNoRoom:
        return says + "it runs as many engines as it may, those still ending included (its --max-engines)";
    default:
        return says + "its system refused to start the program";
    }
}
