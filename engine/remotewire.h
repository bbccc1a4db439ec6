// The wire between the match runner and a seat client: one TCP connection per client, carrying frames of
// (table, kind, bytes) behind a length, so every reply keeps its exact bytes. docs/seats.md describes it
// for engine authors who write their own client; the kinds, sizes and time limits here are the ones it
// names.
#pragma once

#include "protocol/lines.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <string>

// A frame: a 4-byte length (big-endian) of what follows it, a 2-byte table number (0: the connection
// itself), a 1-byte kind, then the payload.
inline constexpr int kFrameLengthBytes = 4;
inline constexpr int kFrameHeadBytes = 3; // table and kind, counted in the length
inline constexpr int kMaxFramePayload = 4096;
inline constexpr int kMaxTokenBytes = 128;
inline constexpr int kMaxReasonBytes = 200;
inline constexpr int kWireVersion = 1;

// Frames a seat client sends.
enum ClientFrame : char {
    kFrameHello = 'H',       // table 0; the token. The first frame, within kTokenDeadlineMs
    kFrameStarted = 'S',     // u32 start number, u8 EngineStart: the answer to kFrameStart
    kFrameOutput = 'O',      // 1..n bytes of one read: an answer to kFrameRead
    kFrameEnded = 'E',       // the engine's state: its output has ended (an answer to a read or an await)
    kFrameWriteFailed = 'W', // the engine's state: a line could not be written (an answer as above)
    kFrameAvailable = 'A',   // the engine has written something: the answer to kFrameAwait
    kFramePong = 'I',        // table 0: the answer to kFramePing
};

// Frames the runner sends.
enum RunnerFrame : char {
    kFrameWelcome = 'w', // table 0; u8 wire version, the engine's name
    kFrameRefused = 'x', // table 0; u8 RefusalReason, a text; the connection closes
    kFrameStart = 's',   // u32 start number: start the program for the table, ending any it runs there
    kFrameLine = 'l',    // u32 time limit in ms, the bytes to write to the engine
    kFrameRead = 'r',    // u32 n: one read of at most n bytes once the engine has written something
    kFrameAwait = 'a',   // tell when the engine has written something, reading nothing
    kFrameKill = 'k',    // end the engine now, with whatever it started
    kFrameRelease = 'q', // u32 grace in ms: close its input and end it after the grace
    kFramePing = 'i',    // table 0: are you there
    kFrameBye = 'b',     // table 0: the match is over
};

enum RefusalReason : int {
    kRefusedToken = 1,    // no seat has this token
    kRefusedTaken = 2,    // the seat's client is connected; try again once that connection has dropped
    kRefusedNeedsTls = 3, // the runner speaks TLS and the client spoke without it
};

// The result byte of kFrameStarted: an EngineStart (engine/channel.h: 0 started, 1 no such program, 2 no
// pipes, 3 the system would not start it, 4 a folder, 5 no file, 6 no permission to run, 7 no program
// for this machine, 8 a script whose interpreter cannot be run), or this: the client runs as many engines
// as it may, those still ending included.
inline constexpr int kStartedNoRoom = 10;

// Bytes of an engine state: u8 flags, u8 how it ended, i32 exit code or signal.
inline constexpr int kStateBytes = 6;
inline constexpr int kStateRunning = 1;     // flag: the engine runs
inline constexpr int kStateOutputEnded = 2; // flag: its output has ended and all of it was read
enum EndedHow : int { kEndedNot = 0, kEndedExit = 1, kEndedSignal = 2 };

struct CEngineState {
    bool m_bRunning = false;
    bool m_bOutputEnded = false;
    int m_nHow = kEndedNot;
    int m_nValue = 0;
};

// Time limits, the same on both sides.
inline constexpr int kTokenDeadlineMs = 5000; // from connecting to a valid token, TLS handshake included
inline constexpr int kFrameDeadlineMs = 5000; // from a frame's first byte to its last
inline constexpr int kPingIntervalMs = 5000;  // the runner asks an idle client this often
inline constexpr int kSilenceLimitMs = 30000; // nothing heard for this long: the connection is dead
// The longest a line waits for room in the engine's input, and the longest grace an engine gets to end
// by itself: the runner's own for a local engine. A client takes no more, whatever a frame asks.
inline constexpr int kMaxLineWaitMs = kAnswerTimeoutMs;
inline constexpr int kMaxGraceMs = 5000;

struct CFrame {
    int m_nTable = 0;
    char m_cKind = 0;
    QByteArray m_payload;
};

// One frame, ready to send.
QByteArray EncodeFrame(int table, char kind, const char* bytes = nullptr, int length = 0);
QByteArray EncodeFrame(int table, char kind, quint32 number, const char* bytes = nullptr, int length = 0);
QByteArray EncodeState(const CEngineState& state);
bool DecodeState(const QByteArray& payload, CEngineState& state);
// The 4 bytes at `at` of a payload, big-endian.
quint32 PayloadNumber(const QByteArray& payload, int at = 0);

// A frame from the runner as a seat client takes it: what it asks, every number within the client's own
// bounds whatever the frame says, and its text fit for a terminal.
struct CRunnerAsk {
    char m_cKind = 0;
    int m_nTable = 0;
    qint64 m_nFrameBytes = 0; // the whole frame's, as it came
    quint32 m_nStart = 0;     // kFrameStart: its number
    int m_nMs = 0;            // kFrameLine: the time limit, at most kMaxLineWaitMs; kFrameRelease: the grace,
                              // at most kMaxGraceMs
    int m_nReadSize = 0;      // kFrameRead: 1..kMaxFramePayload
    QByteArray m_line;        // kFrameLine: the bytes for the engine
    int m_nVersion = 0;       // kFrameWelcome
    int m_nReason = 0;        // kFrameRefused: a RefusalReason
    std::string m_strText;    // kFrameWelcome: the engine's name; kFrameRefused: why; escaped (EscapedText)
};
// Reads a frame a CFrameReader(kFromRunner) gave.
CRunnerAsk ReadRunnerFrame(const CFrame& frame);

// Which side's frames a reader accepts.
enum FrameSide : int { kFromClient, kFromRunner };

// Cuts a byte stream into frames. It holds at most one frame's bytes; a length beyond the limit, a
// kind the other side does not send, a table or payload size that does not fit the kind make the stream
// bad, at the first byte that shows it, and nothing more is read from it.
class CFrameReader {
public:
    explicit CFrameReader(FrameSide from, int maxPayload = kMaxFramePayload)
        : m_nFrom(from), m_nMaxPayload(maxPayload) {}

    // Reads frames from `length` more bytes; each whole frame goes to `onFrame`, which returns false to
    // stop reading (the rest is dropped). False once the stream is bad.
    bool Feed(const char* bytes, qint64 length, const std::function<bool(const CFrame&)>& onFrame);
    // True while part of a frame waits for the rest.
    bool HasPartial() const { return !m_buffer.isEmpty(); }
    bool IsBad() const { return m_bBad; }
    // Frames from now on may carry up to `maxPayload` bytes.
    void SetMaxPayload(int maxPayload) { m_nMaxPayload = maxPayload; }

private:
    bool CheckHead() const;

    FrameSide m_nFrom;
    int m_nMaxPayload;
    QByteArray m_buffer;
    bool m_bBad = false;
};

// True when `kind` with `table` and `payloadLength` is a frame the given side may send.
bool IsFrameShape(FrameSide from, char kind, int table, int payloadLength);

// "HOST:PORT", "[IPv6]:PORT": false when the text is not of that form or the port not 1..65535.
bool SplitHostPort(const QString& text, QString& host, quint16& port);

// Text from the other side as it may be shown on a terminal: printable ASCII and UTF-8 letters as they
// are, a backslash doubled, and every other byte (control characters, escape sequences, bytes that are no
// UTF-8) as \xHH, so nothing it holds can move the cursor, change the terminal or forge a line.
std::string EscapedText(const QByteArray& text);

// Why a file a seat is set up with (a certificate, a key, a token) cannot be read: "does not exist", "is a
// folder" or "cannot be read".
std::string SeatFileProblem(const QString& path);

// Why a certificate valid from `from` to `to` is not valid at `now`, with its dates: "expired on
// 2024-03-01 12:00 UTC (valid from ... to ...)"; empty when it is valid.
std::string CertificateDatesProblem(const QDateTime& from, const QDateTime& to, const QDateTime& now);

// How an engine ended, as the link names it: "exited with code 3", "killed by signal 11"; empty when it
// has not.
std::string EndedText(int how, int value);
