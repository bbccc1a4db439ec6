// The seat wire's frames as the runner and a seat client cut them from a connection's bytes, which arrive
// in pieces of any size: the reader keeps no more than a frame within the limit, yields only frames the
// other side may send, stays refused once it refuses, reads the same whatever the pieces, and every frame
// it yields writes back to the very bytes it was read from, which read back as the same frame.
#include "engine/remotewire.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The input: a byte of flags, a byte with the count of piece sizes, the sizes (a byte each), the stream.
constexpr int kFlagFromRunner = 1; // the runner's frames, as a seat client reads them; else a client's
constexpr int kFlagTokenFirst = 2; // a token's limit until the first frame, as the seat server reads them
constexpr int kFlagStop = 4;       // the receiver stops reading at the first frame
constexpr int kPieceShift = 3;     // bits 3..5: how far each piece size is shifted left, for big pieces
constexpr int kMaxPieceSizes = 16;

struct CRun {
    FrameSide nFrom = kFromClient;
    bool bTokenFirst = false;
    bool bStop = false;
};

struct CRead {
    std::vector<CFrame> frames;
    bool bRefused = false;
    bool bPartial = false;
};

void Check(bool holds) {
    if (!holds)
        std::abort();
}

bool SameFrames(const std::vector<CFrame>& a, const std::vector<CFrame>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CFrame& x, const CFrame& y) {
        return x.m_nTable == y.m_nTable && x.m_cKind == y.m_cKind && x.m_payload == y.m_payload;
    });
}

int FrameLimit(const CRun& run, std::size_t framesSoFar) {
    return run.bTokenFirst && framesSoFar == 0 ? kMaxTokenBytes : kMaxFramePayload;
}

quint32 Announced(const QByteArray& stream, qint64 at) {
    quint32 length = 0;
    for (int i = 0; i < kFrameLengthBytes; ++i)
        length = length << 8 | static_cast<unsigned char>(stream[at + i]);
    return length;
}

// The frame, written again by the wire's own writer, read by a reader of its own.
void CheckReadsBack(const CRun& run, const QByteArray& written, const CFrame& frame, int limit) {
    CFrameReader reader(run.nFrom, limit);
    std::vector<CFrame> again;
    Check(reader.Feed(written.constData(), written.size(), [&](const CFrame& back) {
        again.push_back(back);
        return true;
    }));
    Check(!reader.HasPartial() && SameFrames(again, {frame}));
}

// Once refused, nothing more is read: neither the rest of the stream nor a frame that would be good.
void CheckStaysRefused(const CRun& run, CFrameReader& reader, const QByteArray& rest) {
    const QByteArray good =
        run.nFrom == kFromRunner ? EncodeFrame(0, kFramePing) : EncodeFrame(0, kFramePong);
    for (const QByteArray& more : {rest, good}) {
        bool yielded = false;
        Check(!reader.Feed(more.constData(), more.size(), [&](const CFrame&) { return yielded = true; }));
        Check(!yielded && reader.IsBad() && !reader.HasPartial());
    }
}

// Feeds `stream` in pieces of the given sizes in turn (none: at once), checking the reader after each.
CRead ReadStream(const CRun& run, const QByteArray& stream, const std::vector<int>& pieces) {
    CFrameReader reader(run.nFrom, FrameLimit(run, 0));
    CRead read;
    qint64 fed = 0;
    qint64 framed = 0; // the stream's first bytes: those of the frames yielded so far
    std::size_t next = 0;
    while (fed < stream.size()) {
        const qint64 piece = std::min<qint64>(pieces.empty() ? stream.size() : pieces[next++ % pieces.size()],
                                              stream.size() - fed);
        if (piece == 0) {
            // A read that brought no bytes changes nothing.
            const bool partial = reader.HasPartial();
            Check(reader.Feed(stream.constData() + fed, 0, [](const CFrame&) -> bool { std::abort(); }));
            Check(reader.HasPartial() == partial);
            continue;
        }
        const std::size_t before = read.frames.size();
        const bool good = reader.Feed(stream.constData() + fed, piece, [&](const CFrame& frame) {
            const int limit = FrameLimit(run, read.frames.size());
            const int payload = static_cast<int>(frame.m_payload.size());
            Check(payload <= limit && IsFrameShape(run.nFrom, frame.m_cKind, frame.m_nTable, payload));
            const QByteArray written =
                EncodeFrame(frame.m_nTable, frame.m_cKind, frame.m_payload.constData(), payload);
            Check(framed + written.size() <= fed + piece && stream.mid(framed, written.size()) == written);
            framed += written.size();
            CheckReadsBack(run, written, frame, limit);
            read.frames.push_back(frame);
            if (run.bTokenFirst && read.frames.size() == 1)
                reader.SetMaxPayload(kMaxFramePayload); // as the seat server does once the token is shown
            return !run.bStop;
        });
        fed += piece;
        if (!good) {
            // Only a frame's length (at its last byte) or its table and kind (at the kind) show it bad.
            const qint64 pending = fed - framed;
            Check(piece > 1 || pending == kFrameLengthBytes ||
                  pending == kFrameLengthBytes + kFrameHeadBytes);
            Check(reader.IsBad() && !reader.HasPartial());
            CheckStaysRefused(run, reader, stream.mid(fed));
            read.bRefused = true;
            return read;
        }
        Check(!reader.IsBad());
        if (run.bStop && read.frames.size() > before) {
            // The rest of the piece is dropped: one frame, and reading ends.
            Check(read.frames.size() == before + 1);
            return read;
        }
        // What the reader holds is the frame in hand: never a whole one (that would have been yielded),
        // never one announced beyond the limit (refused before its payload is waited for), and never one
        // of a kind, table or size the other side does not send (refused before its payload too).
        const qint64 pending = fed - framed;
        const int limit = FrameLimit(run, read.frames.size());
        Check(reader.HasPartial() == (pending > 0));
        Check(pending < kFrameLengthBytes + kFrameHeadBytes + limit);
        if (pending >= kFrameLengthBytes) {
            const quint32 announced = Announced(stream, framed);
            Check(announced >= static_cast<quint32>(kFrameHeadBytes) &&
                  announced <= static_cast<quint32>(kFrameHeadBytes + limit));
            if (pending >= kFrameLengthBytes + kFrameHeadBytes) {
                const int table = static_cast<unsigned char>(stream[framed + kFrameLengthBytes]) << 8 |
                                  static_cast<unsigned char>(stream[framed + kFrameLengthBytes + 1]);
                const char kind = stream[framed + kFrameLengthBytes + 2];
                Check(IsFrameShape(run.nFrom, kind, table, static_cast<int>(announced) - kFrameHeadBytes));
            }
        }
    }
    read.bPartial = reader.HasPartial();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    CRun run;
    run.nFrom = (data[0] & kFlagFromRunner) != 0 ? kFromRunner : kFromClient;
    run.bTokenFirst = (data[0] & kFlagTokenFirst) != 0;
    run.bStop = (data[0] & kFlagStop) != 0;
    const int shift = (data[0] >> kPieceShift) & 7;
    const std::size_t count = std::min<std::size_t>(data[1] % (kMaxPieceSizes + 1), size - 2);
    // A size of 0 is a read that brought nothing; sizes that are all 0 mean the stream at once.
    std::vector<int> pieces;
    for (std::size_t i = 0; i < count; ++i)
        pieces.push_back(data[2 + i] << shift);
    if (std::all_of(pieces.begin(), pieces.end(), [](int piece) { return piece == 0; }))
        pieces.clear();
    const QByteArray stream(reinterpret_cast<const char*>(data + 2 + count),
                            static_cast<int>(size - 2 - count));

    // However the bytes arrive, the reader reads the same.
    const CRead inPieces = ReadStream(run, stream, pieces);
    const CRead atOnce = ReadStream(run, stream, {});
    const CRead byBytes = ReadStream(run, stream, {1});
    for (const CRead* other : {&atOnce, &byBytes})
        Check(SameFrames(inPieces.frames, other->frames) && inPieces.bRefused == other->bRefused &&
              inPieces.bPartial == other->bPartial);
    return 0;
}
