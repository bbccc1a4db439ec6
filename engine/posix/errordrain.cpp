// The error log on POSIX: its file, the time of day, and the thread that drains children's standard error.
#include "engine/appendfile.h"
#include "engine/errorlog.h"
#include "engine/posix/posixchild.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace posixchild;

namespace {

constexpr int kErrorReadBytes = 65536;

} // namespace

// The thread that reads every logged child's standard error as it comes, so no child waits on a full
// pipe, and writes it into the child's log.
class CErrorDrain {
public:
    static CErrorDrain& Instance() {
        static CErrorDrain drain;
        return drain;
    }

    // A program started afresh: its last lines are its own, whatever the one before it left.
    void Add(int fd, std::shared_ptr<CErrorLog> log) {
        std::lock_guard<std::mutex> lock(m_mutex);
        DrainLog(log.get());
        log->ForgetTail();
        m_entries.push_back({fd, std::move(log)});
        if (!m_thread.joinable() && MakePipe(m_aWake)) {
            SetNonBlocking(m_aWake[0]);
            SetNonBlocking(m_aWake[1]);
            m_thread = std::thread([this] { Run(); });
        }
        Wake();
    }

    // What the log's children wrote so far goes in first.
    void Mark(CErrorLog* log, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        DrainLog(log);
        log->WriteMark(text);
    }

    std::vector<std::string> LastLines(CErrorLog* log, int count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        DrainLog(log);
        return log->TailLines(count);
    }

    ~CErrorDrain() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
            Wake();
        }
        if (m_thread.joinable())
            m_thread.join();
        while (!m_entries.empty())
            Drop(m_entries.size() - 1);
        CloseDescriptor(m_aWake[0]);
        CloseDescriptor(m_aWake[1]);
    }

private:
    struct CEntry {
        int m_fd;
        std::shared_ptr<CErrorLog> m_pLog;
    };

    void Wake() {
        if (m_aWake[1] >= 0 && write(m_aWake[1], "", 1) < 0) {
        }
    }

    // Takes everything waiting; false once the child's standard error has ended.
    bool Drain(CEntry& entry) {
        char buffer[kErrorReadBytes];
        for (;;) {
            const ssize_t n = read(entry.m_fd, buffer, sizeof buffer);
            if (n > 0) {
                entry.m_pLog->Append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Takes everything the log's children wrote so far. Holds m_mutex.
    void DrainLog(CErrorLog* log) {
        for (std::size_t i = 0; i < m_entries.size();) {
            if (m_entries[i].m_pLog.get() == log && !Drain(m_entries[i]))
                Drop(i);
            else
                ++i;
        }
    }

    void Drop(std::size_t i) {
        CloseDescriptor(m_entries[i].m_fd);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void Run() {
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_bStopping)
                    return;
                polled.assign(1, {m_aWake[0], POLLIN, 0});
                for (const CEntry& entry : m_entries)
                    polled.push_back({entry.m_fd, POLLIN, 0});
            }
            if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            char wake[64];
            while (read(m_aWake[0], wake, sizeof wake) > 0) {
            }
            for (std::size_t p = 1; p < polled.size(); ++p) {
                if (polled[p].revents == 0)
                    continue;
                for (std::size_t i = 0; i < m_entries.size(); ++i)
                    if (m_entries[i].m_fd == polled[p].fd) {
                        if (!Drain(m_entries[i]))
                            Drop(i);
                        break;
                    }
            }
        }
    }

    std::mutex m_mutex;
    std::vector<CEntry> m_entries;
    int m_aWake[2] = {-1, -1};
    std::thread m_thread;
    bool m_bStopping = false;
};

void posixchild::DrainInto(int fd, std::shared_ptr<CErrorLog> log) {
    CErrorDrain::Instance().Add(fd, std::move(log));
}

// Opened so that no child program inherits it.
CErrorLog::CErrorLog(const std::string& path, long long limit) : m_nLimit(limit) {
    int error = 0;
    if (!path.empty())
        m_pFile = OpenToAppend(path.c_str(), error);
}

void CErrorLog::Mark(const std::string& text) { CErrorDrain::Instance().Mark(this, text); }

std::vector<std::string> CErrorLog::LastLines(int count) {
    return CErrorDrain::Instance().LastLines(this, count);
}

std::string CErrorLog::TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local = {};
    localtime_r(&seconds, &local);
    char stamp[48];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d ", ms);
    return stamp;
}
