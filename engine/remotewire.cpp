// The seat wire's frames: building them, and cutting a stream of bytes into them with every size checked
// before anything is kept.
#include "engine/remotewire.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Writes `value` big-endian in `width` bytes, most significant first: 258 with width 2 appends
// 0x01 0x02, and any bits above width*8 are dropped.
void AppendNumber(QByteArray& bytes, quint32 value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

// Reads `width` bytes big-endian, the inverse of AppendNumber; the caller must make sure that many
// bytes are there.
quint32 ReadNumber(const char* bytes, int width) {
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The payload sizes each kind may carry, and whether it belongs to a table (true) or the connection.
struct CShape {
    char cKind;
    FrameSide nFrom;
    // True: the frame must carry a nonzero table number; false: its table number must be 0, as a
    // frame about the connection itself.
    bool bTable;
    // Inclusive bounds on the payload length, head not counted.
    int nMin;
    int nMax;
};

// Each kind is listed for the side that may send it, and ShapeOf matches side as well as kind, so
// a runner's kind arriving from a client is refused. Started carries the 4-byte start number and
// one result byte; Welcome and Refused carry one leading byte, then text.
constexpr CShape kShapes[] = {
    {kFrameHello, kFromClient, false, 1, kMaxTokenBytes},
    {kFrameStarted, kFromClient, true, 5, 5},
    {kFrameOutput, kFromClient, true, 1, kMaxFramePayload},
    {kFrameEnded, kFromClient, true, kStateBytes, kStateBytes},
    {kFrameWriteFailed, kFromClient, true, kStateBytes, kStateBytes},
    {kFrameAvailable, kFromClient, true, 0, 0},
    {kFramePong, kFromClient, false, 0, 0},
    {kFrameWelcome, kFromRunner, false, 1, 1 + kMaxReasonBytes},
    {kFrameRefused, kFromRunner, false, 1, 1 + kMaxReasonBytes},
    {kFrameStart, kFromRunner, true, 4, 4},
    {kFrameLine, kFromRunner, true, 4, kMaxFramePayload},
    {kFrameRead, kFromRunner, true, 4, 4},
    {kFrameAwait, kFromRunner, true, 0, 0},
    {kFrameKill, kFromRunner, true, 0, 0},
    {kFrameRelease, kFromRunner, true, 4, 4},
    {kFramePing, kFromRunner, false, 0, 0},
    {kFrameBye, kFromRunner, false, 0, 0},
};

// Null when the side never sends this kind, which IsFrameShape takes as a bad frame.
const CShape* ShapeOf(FrameSide from, char kind) {
    for (const CShape& shape : kShapes)
        if (shape.cKind == kind && shape.nFrom == from)
            return &shape;
    return nullptr;
}

// The length of the UTF-8 sequence at `at` when it is a letter fit to show: a code point from U+00A0 on,
// none of those that turn the direction of text or break a line; 0 otherwise.
int PrintableSequence(const QByteArray& text, int at) {
    // Bytes past the end read as 0, so a sequence cut short fails the continuation check below
    // rather than reading out of range.
    const auto byte = [&](int i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    int length = 0;
    // Lead bytes 0xC0 and 0xC1 are left out because they can only start overlong forms, and 0xF5
    // on because they would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // Keeps the lead's value bits: length 2 masks with 0x1F, 3 with 0x0F, 4 with 0x07. For C2 A0:
    // 0x02, then 0x02<<6 | 0x20 gives U+00A0, shown as 2 bytes.
    unsigned point = lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    // The least code point each length may encode, so an overlong form like E0 80 80, which
    // decodes to 0, is refused.
    static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool turns = point == 0x061C || point == 0x200E || point == 0x200F ||
                       (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
    // Also refuses the C1 controls below U+00A0, the surrogate halves and anything above U+10FFFF.
    if (point < kLeast[length] || point < 0xA0 || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF ||
        turns)
        return 0;
    return length;
}

} // namespace

// A frame is the length field (head plus payload), a 2-byte table number, the kind byte, then the
// payload; the table is cut to its low 16 bits.
QByteArray EncodeFrame(int table, char kind, const char* bytes, int length) {
    QByteArray frame;
    frame.reserve(kFrameLengthBytes + kFrameHeadBytes + length);
    AppendNumber(frame, static_cast<quint32>(kFrameHeadBytes + length), kFrameLengthBytes);
    AppendNumber(frame, static_cast<quint32>(table), 2);
    frame.append(kind);
    if (length > 0)
        frame.append(bytes, length);
    return frame;
}

// Puts a 4-byte big-endian number before the bytes, such as a start number, a read size or a time
// limit.
QByteArray EncodeFrame(int table, char kind, quint32 number, const char* bytes, int length) {
    QByteArray payload;
    payload.reserve(4 + length);
    AppendNumber(payload, number, 4);
    if (length > 0)
        payload.append(bytes, length);
    return EncodeFrame(table, kind, payload.constData(), static_cast<int>(payload.size()));
}

// Layout DecodeState reads back: a flags byte, the way it ended, then a 4-byte value.
QByteArray EncodeState(const CEngineState& state) {
    QByteArray payload;
    payload.append(static_cast<char>((state.m_bRunning ? kStateRunning : 0) |
                                     (state.m_bOutputEnded ? kStateOutputEnded : 0)));
    payload.append(static_cast<char>(state.m_nHow));
    AppendNumber(payload, static_cast<quint32>(state.m_nValue), 4);
    return payload;
}

// Every check comes before `state` is touched, so a refused payload leaves it as it was.
bool DecodeState(const QByteArray& payload, CEngineState& state) {
    if (payload.size() != kStateBytes)
        return false;
    const int flags = static_cast<unsigned char>(payload[0]);
    const int how = static_cast<unsigned char>(payload[1]);
    if ((flags & ~(kStateRunning | kStateOutputEnded)) != 0 || how > kEndedSignal)
        return false;
    state.m_bRunning = (flags & kStateRunning) != 0;
    state.m_bOutputEnded = (flags & kStateOutputEnded) != 0;
    state.m_nHow = how;
    state.m_nValue = static_cast<int>(ReadNumber(payload.constData() + 2, 4));
    return true;
}

// 0 when fewer than four bytes follow `at`; a Started frame that short never matches a slot, since
// Held takes start 0 as no start.
quint32 PayloadNumber(const QByteArray& payload, int at) {
    return payload.size() >= at + 4 ? ReadNumber(payload.constData() + at, 4) : 0;
}

// Both the table rule and the payload bounds must hold for the frame's side and kind.
bool IsFrameShape(FrameSide from, char kind, int table, int payloadLength) {
    const CShape* shape = ShapeOf(from, kind);
    return shape != nullptr && (table != 0) == shape->bTable && payloadLength >= shape->nMin &&
           payloadLength <= shape->nMax;
}

// The length and the kind are judged as soon as they are in, so a stream that announces a frame too long
// or of a kind never sent is bad before its payload is waited for.
bool CFrameReader::CheckHead() const {
    const int have = static_cast<int>(m_buffer.size());
    // The length must at least cover the head, and the payload it implies may not pass
    // m_nMaxPayload.
    if (have >= kFrameLengthBytes) {
        const quint32 length = ReadNumber(m_buffer.constData(), kFrameLengthBytes);
        if (length < static_cast<quint32>(kFrameHeadBytes) ||
            length > static_cast<quint32>(kFrameHeadBytes + m_nMaxPayload))
            return false;
    }
    // Once the head is in, table and kind are judged against the payload length the length field
    // gave.
    if (have >= kFrameLengthBytes + kFrameHeadBytes) {
        const int payload =
            static_cast<int>(ReadNumber(m_buffer.constData(), kFrameLengthBytes)) - kFrameHeadBytes;
        const int table = static_cast<int>(ReadNumber(m_buffer.constData() + kFrameLengthBytes, 2));
        if (!IsFrameShape(m_nFrom, m_buffer[kFrameLengthBytes + 2], table, payload))
            return false;
    }
    return true;
}

bool CFrameReader::Feed(const char* bytes, qint64 length, const std::function<bool(const CFrame&)>& onFrame) {
    while (!m_bBad && length > 0) {
        // Only as many bytes as the frame in hand still needs are taken: the head first, then the rest.
        const int have = static_cast<int>(m_buffer.size());
        // With an empty buffer this asks for the whole head but is cut to the length field alone
        // below, so CheckHead sees the length first; next the head's own bytes, then the rest of
        // the payload.
        int want = kFrameLengthBytes + kFrameHeadBytes - have;
        if (want <= 0)
            want = kFrameLengthBytes + static_cast<int>(ReadNumber(m_buffer.constData(), kFrameLengthBytes)) -
                   have;
        if (have < kFrameLengthBytes)
            want = std::min(want, kFrameLengthBytes - have);
        const int take = static_cast<int>(std::min<qint64>(want, length));
        m_buffer.append(bytes, take);
        bytes += take;
        length -= take;
        // A bad stream stays bad: m_bBad stops every later Feed at once and the partial frame is
        // dropped.
        if (!CheckHead()) {
            m_bBad = true;
            m_buffer.clear();
            return false;
        }
        const int total = static_cast<int>(m_buffer.size());
        // A frame with no payload is complete as soon as its head is in.
        if (total < kFrameLengthBytes + kFrameHeadBytes ||
            total < kFrameLengthBytes + static_cast<int>(ReadNumber(m_buffer.constData(), kFrameLengthBytes)))
            continue;
        CFrame frame;
        frame.m_nTable = static_cast<int>(ReadNumber(m_buffer.constData() + kFrameLengthBytes, 2));
        frame.m_cKind = m_buffer[kFrameLengthBytes + 2];
        frame.m_payload = m_buffer.mid(kFrameLengthBytes + kFrameHeadBytes);
        m_buffer.clear();
        // When the handler refuses a frame, the rest of `bytes` is not taken; the result says only
        // whether the stream itself was bad.
        if (!onFrame(frame))
            return !m_bBad;
    }
    return !m_bBad;
}

CRunnerAsk ReadRunnerFrame(const CFrame& frame) {
    CRunnerAsk ask;
    ask.m_cKind = frame.m_cKind;
    ask.m_nTable = frame.m_nTable;
    // The frame's whole size on the wire, length field and head included.
    ask.m_nFrameBytes = kFrameLengthBytes + kFrameHeadBytes + frame.m_payload.size();
    const QByteArray& payload = frame.m_payload;
    switch (frame.m_cKind) {
    case kFrameStart:
        ask.m_nStart = PayloadNumber(payload);
        break;
    case kFrameLine:
        // The 4-byte time limit is capped at kMaxLineWaitMs before it becomes an int, so a value
        // like 0xFFFFFFFF cannot turn negative.
        ask.m_nMs = static_cast<int>(std::min<quint32>(PayloadNumber(payload), kMaxLineWaitMs));
        ask.m_line = payload.mid(4);
        break;
    case kFrameRelease:
        ask.m_nMs = static_cast<int>(std::min<quint32>(PayloadNumber(payload), kMaxGraceMs));
        break;
    case kFrameRead:
        // A read of 0 bytes is taken as 1, and one above kMaxFramePayload as kMaxFramePayload.
        ask.m_nReadSize = static_cast<int>(
            std::clamp<quint32>(PayloadNumber(payload), 1, static_cast<quint32>(kMaxFramePayload)));
        break;
    case kFrameWelcome:
        // The first byte is the version and the rest is text, escaped before it is kept.
        ask.m_nVersion = payload.isEmpty() ? 0 : static_cast<unsigned char>(payload[0]);
        ask.m_strText = EscapedText(payload.mid(1));
        break;
    case kFrameRefused:
        ask.m_nReason = payload.isEmpty() ? 0 : static_cast<unsigned char>(payload[0]);
        ask.m_strText = EscapedText(payload.mid(1));
        break;
    default:
        break;
    }
    return ask;
}

bool SplitHostPort(const QString& text, QString& host, quint16& port) {
    // The last colon splits off the port, so "[::1]:80" gives host "::1" and port 80, while
    // "::1:80" is refused below; a colon at 0 leaves no host.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString name = text.left(colon);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    else if (name.contains(QLatin1Char(':')))
        return false; // an IPv6 address needs its brackets
    bool ok = false;
    const uint number = QStringView(text).mid(colon + 1).toUInt(&ok);
    // An empty or non-numeric port, port 0 or one above 65535 is refused, and host and port are
    // then left unchanged.
    if (name.isEmpty() || !ok || number == 0 || number > 65535)
        return false;
    host = name;
    port = static_cast<quint16>(number);
    return true;
}

std::string EscapedText(const QByteArray& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string shown;
    for (int at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // A backslash is doubled so a real one cannot be read as the start of a \x escape.
        if (c == '\\') {
            shown += "\\\\";
            ++at;
        } else if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
            ++at;
        } else if (const int length = PrintableSequence(text, at); length > 0) {
            shown.append(text.constData() + at, static_cast<size_t>(length));
            at += length;
        } else {
            shown += "\\x";
            shown += kDigits[c >> 4];
            shown += kDigits[c & 0xF];
            ++at;
        }
    }
    return shown;
}

std::string SeatFileProblem(const QString& path) {
    const QFileInfo info(path);
    // Any path that exists and is not a folder is reported as unreadable.
    if (!info.exists())
        return "does not exist";
    if (info.isDir())
        return "is a folder";
    return "cannot be read";
}

std::string CertificateDatesProblem(const QDateTime& from, const QDateTime& to, const QDateTime& now) {
    const auto day = [](const QDateTime& when) {
        return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")).toStdString();
    };
    const std::string dates = "(valid from " + day(from) + " to " + day(to) + ")";
    // The comparisons are strict, so a `now` equal to either end is valid and gives the empty
    // string.
    if (now < from)
        return "is not valid before " + day(from) + " " + dates;
    if (now > to)
        return "expired on " + day(to) + " " + dates;
    return {};
}

// The words the child channel uses, so a remote engine's end reads like a local one's.
std::string EndedText(int how, int value) {
    // Any other value of `how` gives an empty string.
    if (how == kEndedExit)
        return "exited with code " + std::to_string(value);
    if (how == kEndedSignal)
        return "killed by signal " + std::to_string(value);
    return {};
}
