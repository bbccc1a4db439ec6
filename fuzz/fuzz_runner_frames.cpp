// The runner's frames as a seat client takes them, whatever an organiser sends: cut from the stream in
// pieces of any size, each read into what it asks (ReadRunnerFrame) with every time limit, grace and read
// size within the client's own bounds, the line's bytes exactly the payload's, and the texts it prints
// free of anything a terminal acts on, yet telling every byte apart (the escaping reads back).
#include "engine/remotewire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    std::abort();
}

// The bytes EscapedText was given, from what it showed.
QByteArray Unescaped(const std::string& shown) {
    QByteArray bytes;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\\') {
            bytes.append(shown[at]);
            continue;
        }
        Check(at + 1 < shown.size());
        if (shown[at + 1] == '\\') {
            bytes.append('\\');
            ++at;
            continue;
        }
        Check(shown[at + 1] == 'x' && at + 3 < shown.size());
        bytes.append(static_cast<char>(Hex(shown[at + 2]) << 4 | Hex(shown[at + 3])));
        at += 3;
    }
    return bytes;
}

// Nothing a terminal acts on: no C0 or C1 control, no DEL, no turn of direction, and UTF-8 throughout.
void CheckShowable(const std::string& shown) {
    const QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    Check(text.toUtf8() == QByteArray(shown.data(), static_cast<qsizetype>(shown.size())));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        Check(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0) && u != 0x061C && u != 0x200E &&
              u != 0x200F && !(u >= 0x2028 && u <= 0x202E) && !(u >= 0x2066 && u <= 0x2069));
    }
}

void CheckAsk(const CFrame& frame) {
    const CRunnerAsk ask = ReadRunnerFrame(frame);
    const QByteArray& payload = frame.m_payload;
    Check(ask.m_cKind == frame.m_cKind && ask.m_nTable == frame.m_nTable &&
          ask.m_nFrameBytes == kFrameLengthBytes + kFrameHeadBytes + payload.size());
    switch (frame.m_cKind) {
    case kFrameLine:
        Check(ask.m_nMs >= 0 && ask.m_nMs <= kMaxLineWaitMs && ask.m_line == payload.mid(4));
        break;
    case kFrameRelease:
        Check(ask.m_nMs >= 0 && ask.m_nMs <= kMaxGraceMs);
        break;
    case kFrameRead:
        Check(ask.m_nReadSize >= 1 && ask.m_nReadSize <= kMaxFramePayload);
        break;
    case kFrameStart:
        Check(ask.m_nStart == PayloadNumber(payload));
        break;
    case kFrameWelcome:
    case kFrameRefused:
        CheckShowable(ask.m_strText);
        Check(Unescaped(ask.m_strText) == payload.mid(1));
        break;
    default:
        break;
    }
}

} // namespace

// The input: a byte of the piece size (0: the stream at once), then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const qint64 piece = data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const qint64 length = static_cast<qint64>(size - 1);
    CFrameReader reader(kFromRunner);
    for (qint64 at = 0; at < length;) {
        const qint64 n = piece > 0 ? std::min(piece, length - at) : length;
        if (!reader.Feed(stream + at, n, [](const CFrame& frame) {
                CheckAsk(frame);
                return true;
            }))
            break;
        at += n;
    }
    // Any bytes at all, shown, read back and show nothing a terminal acts on.
    const QByteArray raw(stream, static_cast<qsizetype>(length));
    const std::string shown = EscapedText(raw);
    CheckShowable(shown);
    Check(Unescaped(shown) == raw);
    return 0;
}
