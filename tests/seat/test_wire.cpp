// The seat wire's frames: built and read back whole, in pieces and byte by byte; streams that announce too
// much, carry kinds or sizes the other side never sends, or are no frames at all; text from the other side
// escaped for a terminal; and the tokens, addresses and TLS files a seat server is set up with.
#include "engine/remotewire.h"
#include "match/seatserver.h"
#include "seat/seattest.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds raw bytes from ints, each cut to one char, so a test can write headers and state bytes
// that hold NUL or values above 127, which a string literal would end at or mangle.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// What one Feed pass collected: the frames in the order they came out, and whether the reader took
// every piece.
struct CFed {
    std::vector<CFrame> frames;
    // Starts true, so an empty stream, which the loop never feeds, counts as taken.
    bool good = true;
};

// Feeds `stream` in pieces of `piece` bytes (0: at once).
CFed Feed(CFrameReader& reader, const QByteArray& stream, int piece = 0) {
    CFed fed;
    // A piece of 0 or less makes the step the whole stream, so the loop below runs once.
    const int step = piece > 0 ? piece : static_cast<int>(stream.size());
    // For a 10-byte stream in pieces of 3, the reader gets 3, 3, 3 and then 1 byte, with the min
    // keeping the last piece inside the stream; the loop stops at the first refusal, so no piece
    // after it is fed.
    for (int at = 0; at < stream.size() && fed.good; at += step)
        fed.good = reader.Feed(stream.constData() + at, std::min<qint64>(step, stream.size() - at),
                               [&](const CFrame& frame) {
                                   // Keeps every frame and returns true so the reader goes on;
                                   // ReadingStopsWhereTheReceiverSaysSo shows what false does.
                                   fed.frames.push_back(frame);
                                   return true;
                               });
    return fed;
}

// The same six frames must come out unchanged whether fed at once or in pieces of 1, 2, 7 or 9
// bytes, which cut the stream at different points inside frames.
TEST(SeatWire, FramesComeBackWholeHoweverTheBytesArrive) {
    // The explicit length of 5 is needed because a length-less QByteArray constructor would stop
    // at the NUL.
    const QByteArray reply("A\0B\r\n", 5); // a reply keeps its NUL and line break
    CEngineState state;
    state.m_bRunning = false;
    state.m_bOutputEnded = true;
    state.m_nHow = kEndedSignal;
    state.m_nValue = 11;
    // The test reads the payload's first four bytes back as the number 7 through PayloadNumber.
    const QByteArray started = Bytes({0, 0, 0, 7, kEngineStarted});
    const QByteArray stream = EncodeFrame(0, kFrameHello, "t0ken", 5) +
                              EncodeFrame(3, kFrameStarted, started.constData(), 5) +
                              EncodeFrame(3, kFrameOutput, reply.constData(), 5) +
                              EncodeFrame(65535, kFrameEnded, EncodeState(state).constData(), kStateBytes) +
                              EncodeFrame(1, kFrameAvailable) + EncodeFrame(0, kFramePong);
    for (int piece : {0, 1, 2, 7, 9}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        // A fresh reader for each piece size, so no bytes left over from one round reach the next.
        CFrameReader reader(kFromClient);
        const CFed fed = Feed(reader, stream, piece);
        ASSERT_TRUE(fed.good);
        ASSERT_EQ(fed.frames.size(), 6u);
        EXPECT_EQ(fed.frames[0].m_cKind, kFrameHello);
        EXPECT_EQ(fed.frames[0].m_payload, QByteArray("t0ken"));
        EXPECT_EQ(fed.frames[1].m_nTable, 3);
        EXPECT_EQ(PayloadNumber(fed.frames[1].m_payload), 7u);
        EXPECT_EQ(fed.frames[2].m_payload, reply);
        EXPECT_EQ(fed.frames[3].m_nTable, 65535);
        CEngineState back;
        ASSERT_TRUE(DecodeState(fed.frames[3].m_payload, back));
        EXPECT_FALSE(back.m_bRunning);
        EXPECT_TRUE(back.m_bOutputEnded);
        // The way the engine ended and its value survive encoding: kEndedSignal with 11 reads back
        // as this text.
        EXPECT_EQ(EndedText(back.m_nHow, back.m_nValue), "killed by signal 11");
        EXPECT_EQ(fed.frames[4].m_cKind, kFrameAvailable);
        EXPECT_EQ(fed.frames[5].m_cKind, kFramePong);
        // Every byte of the stream belongs to a whole frame, so none may be left waiting, whatever
        // the piece size.
        EXPECT_FALSE(reader.HasPartial());
    }
}

// Runner-side frames carry a number as the first thing in their payload; a line frame follows the
// number with its text.
TEST(SeatWire, RunnerFramesCarryTheirNumbersAndBytes) {
    const QByteArray stream = EncodeFrame(2, kFrameLine, 15000, "BID WHAT\n", 9) +
                              EncodeFrame(2, kFrameRead, 128) + EncodeFrame(2, kFrameRelease, 5000) +
                              EncodeFrame(0, kFrameBye);
    CFrameReader reader(kFromRunner);
    const CFed fed = Feed(reader, stream, 3);
    ASSERT_TRUE(fed.good);
    ASSERT_EQ(fed.frames.size(), 4u);
    EXPECT_EQ(PayloadNumber(fed.frames[0].m_payload), 15000u);
    // mid(4) skips the number that PayloadNumber reads, leaving only the line's text.
    EXPECT_EQ(fed.frames[0].m_payload.mid(4), QByteArray("BID WHAT\n"));
    EXPECT_EQ(PayloadNumber(fed.frames[1].m_payload), 128u);
    EXPECT_EQ(PayloadNumber(fed.frames[2].m_payload), 5000u);
    EXPECT_EQ(fed.frames[3].m_cKind, kFrameBye);
}

TEST(SeatWire, PartialFrameWaitsForItsLastByte) {
    const QByteArray frame = EncodeFrame(4, kFrameOutput, "OK\n", 3);
    CFrameReader reader(kFromClient);
    // All but the last byte: the reader must take them without a frame coming out and without
    // refusing.
    CFed fed = Feed(reader, frame.left(frame.size() - 1));
    EXPECT_TRUE(fed.good);
    EXPECT_TRUE(fed.frames.empty());
    EXPECT_TRUE(reader.HasPartial());
    // The single missing byte completes the frame, which then comes out whole.
    fed = Feed(reader, frame.right(1));
    ASSERT_EQ(fed.frames.size(), 1u);
    EXPECT_EQ(fed.frames[0].m_payload, QByteArray("OK\n"));
    EXPECT_FALSE(reader.HasPartial());
}

// A receiver that returns false ends the Feed after the first frame, yet Feed still returns true:
// stopping is not a refusal, and the pong is never handed over.
TEST(SeatWire, ReadingStopsWhereTheReceiverSaysSo) {
    const QByteArray stream = EncodeFrame(0, kFrameHello, "a", 1) + EncodeFrame(0, kFramePong);
    CFrameReader reader(kFromClient);
    int seen = 0;
    EXPECT_TRUE(reader.Feed(stream.constData(), stream.size(), [&](const CFrame&) {
        ++seen;
        return false;
    }));
    EXPECT_EQ(seen, 1);
}

// One bad stream case: the side the reader expects, the payload limit given to its constructor,
// and the bytes fed.
struct CBadStream {
    const char* name;
    FrameSide from;
    int maxPayload;
    QByteArray bytes;
    int framesFirst; // good frames before the stream shows itself bad
    int badAt;       // bytes fed, one at a time, when it does
};

class SeatWireBad : public ::testing::TestWithParam<CBadStream> {};

// Byte by byte, each bad stream is found bad at the first byte that shows it: a frame announced too long is
// refused before a byte of it is waited for.
TEST_P(SeatWireBad, IsRefusedAtTheFirstByteThatShowsIt) {
    const CBadStream& bad = GetParam();
    // The limit varies by case: the token case uses kMaxTokenBytes in place of kMaxFramePayload.
    CFrameReader reader(bad.from, bad.maxPayload);
    int frames = 0;
    int fed = 0;
    // One byte per Feed call, breaking at the first refusal, so fed is the index of the refusing
    // byte and fed + 1 is the count that badAt gives.
    for (; fed < bad.bytes.size(); ++fed)
        if (!reader.Feed(bad.bytes.constData() + fed, 1, [&](const CFrame&) { return ++frames, true; }))
            break;
    EXPECT_EQ(frames, bad.framesFirst);
    EXPECT_EQ(fed + 1, bad.badAt);
    EXPECT_TRUE(reader.IsBad());
    // A refused reader also holds no partial frame, so nothing of the bad stream lingers.
    EXPECT_FALSE(reader.HasPartial());
    // Nothing more is read from a bad stream.
    const QByteArray good = EncodeFrame(0, kFramePong);
    // Even a well-formed frame is rejected after a refusal, and no frame comes out of it.
    EXPECT_FALSE(reader.Feed(good.constData(), good.size(), [&](const CFrame&) { return ++frames, true; }));
    EXPECT_EQ(frames, bad.framesFirst);
}

// A default state, encoded, whose bytes give the payload one byte short of kStateBytes.
const QByteArray kState = EncodeState(CEngineState{});

// Length faults are caught at byte 4, and kind, table and size faults at byte 7 even where the
// frame holds more bytes, so a shape that can never be valid is refused without waiting for its
// payload.
INSTANTIATE_TEST_SUITE_P(
    Streams, SeatWireBad,
    ::testing::Values(CBadStream{"a gigabyte announced", kFromClient, kMaxFramePayload,
                                 Bytes({0x40, 0, 0, 0, 0, 1, 'O'}), 0, 4},
                      CBadStream{"one byte past the limit", kFromClient, kMaxFramePayload,
                                 Bytes({0, 0, 0x10, 0x04, 0, 1, 'O'}), 0, 4},
                      CBadStream{"a token longer than a token", kFromClient, kMaxTokenBytes,
                                 Bytes({0, 0, 0, 3 + kMaxTokenBytes + 1, 0, 0, 'H'}), 0, 4},
                      CBadStream{"no room for table and kind", kFromClient, kMaxFramePayload,
                                 Bytes({0, 0, 0, 2, 0, 0}), 0, 4},
                      CBadStream{"a kind nobody sends", kFromClient, kMaxFramePayload,
                                 Bytes({0, 0, 0, 3, 0, 1, 'Z'}), 0, 7},
                      CBadStream{"the runner's kind from a client", kFromClient, kMaxFramePayload,
                                 EncodeFrame(1, kFrameRead, 20), 0, 7},
                      CBadStream{"a client's kind from the runner", kFromRunner, kMaxFramePayload,
                                 EncodeFrame(1, kFrameOutput, "x", 1), 0, 7},
                      CBadStream{"a table's frame on table 0", kFromClient, kMaxFramePayload,
                                 EncodeFrame(0, kFrameAvailable), 0, 7},
                      CBadStream{"the connection's frame on a table", kFromClient, kMaxFramePayload,
                                 EncodeFrame(5, kFrameHello, "t", 1), 0, 7},
                      CBadStream{"a start answer without its number", kFromClient, kMaxFramePayload,
                                 EncodeFrame(1, kFrameStarted, "\0", 1), 0, 7},
                      CBadStream{"a state a byte short", kFromClient, kMaxFramePayload,
                                 EncodeFrame(1, kFrameEnded, kState.constData(), kStateBytes - 1), 0, 7},
                      CBadStream{"an empty reply", kFromClient, kMaxFramePayload,
                                 EncodeFrame(1, kFrameOutput), 0, 7},
                      CBadStream{"good, then garbage", kFromClient, kMaxFramePayload,
                                 EncodeFrame(0, kFramePong) + QByteArray("GET / HTTP/1.1\r\n"), 1, 11}),
    [](const ::testing::TestParamInfo<CBadStream>& info) {
        // gtest takes only letters, digits and '_' in parameter names, so "the runner's kind from
        // a client" becomes "the_runner_s_kind_from_a_client".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Random bytes in random pieces: whatever comes out is a frame the client may send, and once the reader
// refuses the stream it stays refused.
TEST(SeatWire, RandomBytesGiveOnlyWellFormedFramesOrARefusal) {
    // A fixed seed, so every run sees the same 2000 streams and a failure repeats.
    std::mt19937 random(20);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        // Streams of 1 to 600 random bytes.
        QByteArray stream(1 + static_cast<int>(random() % 600), '\0');
        for (char& c : stream)
            c = static_cast<char>(random());
        // Some streams start as a frame, so the reader goes past the head.
        if (round % 3 == 0)
            stream.prepend(
                Bytes({0, 0, 0, static_cast<int>(3 + random() % 20), 0, static_cast<int>(random() % 3)}));
        CFrameReader reader(kFromClient);
        bool good = true;
        for (int at = 0; at < stream.size();) {
            // Pieces of 1 to 40 bytes, cut anew for every call.
            const int piece = 1 + static_cast<int>(random() % 40);
            const bool fed =
                reader.Feed(stream.constData() + at, std::min<qint64>(piece, stream.size() - at),
                            [&](const CFrame& frame) {
                                // Any frame that comes out must have a shape the client side may
                                // send, its payload size included.
                                EXPECT_TRUE(IsFrameShape(kFromClient, frame.m_cKind, frame.m_nTable,
                                                         static_cast<int>(frame.m_payload.size())));
                                return true;
                            });
            // The receiver always returns true here, so a false from a reader that was still
            // taking bytes must mean it has become bad.
            EXPECT_FALSE(good && !fed && !reader.IsBad());
            // Once refused, every later Feed on the same stream must also return false.
            EXPECT_FALSE(!good && fed) << "a refused stream was read on";
            good = fed;
            at += piece;
        }
        refused += reader.IsBad() ? 1 : 0;
    }
    // The test expects more than 1900 of the 2000 rounds to end refused.
    EXPECT_GT(refused, 1900);
}

TEST(SeatWire, StatesWithUnknownFlagsOrEndsAreNoStates) {
    CEngineState state;
    // Six bytes with a known running flag and end decode; the two cases after it change only the
    // first or the second byte, and the five-byte case is refused for its length.
    EXPECT_TRUE(DecodeState(Bytes({kStateRunning, kEndedNot, 0, 0, 0, 0}), state));
    EXPECT_TRUE(state.m_bRunning);
    EXPECT_FALSE(DecodeState(Bytes({4, 0, 0, 0, 0, 0}), state));
    EXPECT_FALSE(DecodeState(Bytes({0, 3, 0, 0, 0, 0}), state));
    EXPECT_FALSE(DecodeState(Bytes({0, 0, 0, 0, 0}), state));
    EXPECT_EQ(EndedText(kEndedExit, 3), "exited with code 3");
    // A state that has not ended gives no text at all.
    EXPECT_EQ(EndedText(kEndedNot, 0), "");
}

TEST(SeatWire, HostAndPortAreSplit) {
    struct CCase {
        const char* text;
        bool ok;
        const char* host;
        quint16 port;
    };
    // Bracketed IPv6 is accepted with its brackets dropped, while bare IPv6 with a port is
    // refused; port 0 and 65536 are refused where 65535 is taken, as are a missing port, an empty
    // host and a port with letters.
    const CCase cases[] = {
        {"127.0.0.1:7000", true, "127.0.0.1", 7000},
        {"runner.example.org:65535", true, "runner.example.org", 65535},
        {"[::1]:7000", true, "::1", 7000},
        {"::1:7000", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {":7000", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:70a", false, "", 0},
        {"[]:7000", false, "", 0},
    };
    for (const CCase& c : cases) {
        QString host;
        quint16 port = 0;
        EXPECT_EQ(SplitHostPort(QString::fromLatin1(c.text), host, port), c.ok) << c.text;
        // On failure the host and port are not checked, so the test asks nothing of what
        // SplitHostPort leaves in them.
        if (c.ok) {
            EXPECT_EQ(host.toStdString(), c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(SeatTokens, FreshTokensAre128BitsOfHexAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string token = MakeSeatToken();
        // 32 lowercase hex characters hold 128 bits; the set then shows that all 200 draws differ.
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        std::string why;
        EXPECT_TRUE(CheckSeatToken(token, why)) << why;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(SeatTokens, WeakOrOddTokensAndTwinSeatsAreRefused) {
    std::string why;
    // Refused: 31 characters, one over kMaxTokenBytes, a space inside, and bytes outside ASCII.
    EXPECT_FALSE(CheckSeatToken(std::string(31, 'a'), why));
    EXPECT_FALSE(CheckSeatToken(std::string(kMaxTokenBytes + 1, 'a'), why));
    EXPECT_FALSE(CheckSeatToken(std::string(31, 'a') + " b", why));
    EXPECT_FALSE(CheckSeatToken(std::string(32, 'a') + "\xc3\xa9", why));
    // A 35-character mix of letters, digits, '+', '/' and '=' passes, so CheckSeatToken takes more
    // than hex.
    EXPECT_TRUE(CheckSeatToken("Zm9vYmFyYmF6cXV4Zm9vYmFyYmF6cXV4+/=", why));

    CSeatServer server;
    const std::string token = MakeSeatToken();
    EXPECT_TRUE(server.AddSeat("alice", token, why)) << why;
    // A second seat under a taken name is refused, and so is a new seat reusing another seat's
    // token, whose reason names "same token".
    EXPECT_FALSE(server.AddSeat("alice", MakeSeatToken(), why));
    EXPECT_FALSE(server.AddSeat("bob", token, why));
    EXPECT_NE(why.find("same token"), std::string::npos) << why;
    EXPECT_FALSE(server.AddSeat("carol", "secret", why));
    EXPECT_TRUE(server.HasSeat("alice"));
    EXPECT_FALSE(server.HasSeat("bob"));
    // No channel for a seat that was never added, nor for table 0.
    EXPECT_EQ(server.MakeChannel("bob", 1), nullptr);
    EXPECT_EQ(server.MakeChannel("alice", 0), nullptr);
}

// Tokens and every line of the games would cross the network in clear: without TLS the server keeps to
// this machine unless told otherwise.
TEST(SeatServerSettings, ClearTextBeyondThisMachineAndHalfATlsSetUpAreRefused) {
    struct CCase {
        const char* host;
        const char* cert;
        const char* key;
        const char* why;
    };
    // Without TLS, a wildcard or a non-loopback address needs --insecure; a host name is refused
    // as not an address; a certificate without a key asks for both; a missing certificate file and
    // a folder are each named in the reason.
    const CCase cases[] = {
        {"0.0.0.0", "", "", "--insecure"},
        {"*", "", "", "--insecure"},
        {"192.0.2.1", "", "", "--insecure"},
        {"runner.example.org", "", "", "not an address"},
        {"127.0.0.1", "/no/such/cert.pem", "", "both"},
        {"127.0.0.1", "/no/such/cert.pem", "/no/such/key.pem",
         "the certificate file /no/such/cert.pem does not exist"},
        {"127.0.0.1", "/", "/no/such/key.pem", "the certificate file / is a folder"},
    };
    for (const CCase& c : cases) {
        CSeatServer server;
        std::string why;
        ASSERT_TRUE(server.AddSeat("alice", MakeSeatToken(), why));
        CSeatServerSettings settings;
        settings.m_strHost = QString::fromLatin1(c.host);
        settings.m_strTlsCert = QString::fromLatin1(c.cert);
        settings.m_strTlsKey = QString::fromLatin1(c.key);
        EXPECT_FALSE(server.Listen(settings, why)) << c.host;
        // Only a fragment of the reason is checked, not its whole text.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// A TLS set-up that could serve no client is refused at start, with its reason: a key that is not the
// certificate's, a certificate out of its dates, a file that is not there.
TEST(SeatServerSettings, TlsThatCouldServeNoClientIsRefusedAtStart) {
    // A good certificate, a second one whose key belongs to neither of the others, one whose dates
    // ended in 2020 and one not valid until 2090.
    const CTestCertificate good;
    const CTestCertificate other;
    const CTestCertificate expired("20200101000000Z", "20200201000000Z");
    const CTestCertificate later("20900101000000Z", "20900201000000Z");
    for (const CTestCertificate* made : {&good, &other, &expired, &later})
        ASSERT_TRUE(made->Made()) << made->Output();
    struct CCase {
        QString cert;
        QString key;
        std::string why; // empty: it listens
    };
    const CCase cases[] = {
        {good.Cert(), good.Key(), ""},
        {good.Cert(), other.Key(), " do not go together: a TLS handshake with them fails ("},
        {expired.Cert(), expired.Key(),
         " expired on 2020-02-01 00:00 UTC (valid from 2020-01-01 00:00 UTC to 2020-02-01 00:00 UTC): make a "
         "fresh one"},
        {later.Cert(), later.Key(), " is not valid before 2090-01-01 00:00 UTC"},
        {good.Cert(), QStringLiteral("/no/such/key.pem"), "the key file /no/such/key.pem does not exist"},
    };
    for (const CCase& c : cases) {
        CSeatServer server;
        std::string why;
        ASSERT_TRUE(server.AddSeat("alice", MakeSeatToken(), why));
        CSeatServerSettings settings;
        settings.m_strTlsCert = c.cert;
        settings.m_strTlsKey = c.key;
        // Listen must succeed exactly when no reason is expected.
        EXPECT_EQ(server.Listen(settings, why), c.why.empty()) << why;
        EXPECT_TRUE(Holds(why, c.why)) << why;
    }
}

// Text from the other side shows as it is when it is printable, and every byte that could act on a
// terminal shows as \xHH.
TEST(SeatWire, TextFromTheOtherSideIsEscaped) {
    // Printable text, non-ASCII letters included, shows as is; the backslash is doubled so that a
    // real "\x" can never be read as an escape; controls, DEL, C1 codes, a direction override, an
    // overlong form, a surrogate and a cut-short sequence all show byte by byte as \xHH.
    const std::pair<QByteArray, std::string> cases[] = {
        {"alice", "alice"},
        {"a\\b", "a\\\\b"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"line\r\nforged", "line\\x0d\\x0aforged"},
        {"\x7f\x9b", "\\x7f\\x9b"},                               // DEL, and an 8-bit CSI that is no UTF-8
        {"\xc2\x9b\xc2\xa0", "\\xc2\\x9b\xc2\xa0"},               // U+009B is a control, U+00A0 is not
        {"\xe5\x8d\x97\xe5\xae\xb6", "\xe5\x8d\x97\xe5\xae\xb6"}, // letters of any script stay
        {"\xe2\x80\xae", "\\xe2\\x80\\xae"},                      // a right-to-left override
        {"\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},    // an overlong '/', a surrogate
        {QByteArray("\0z", 2), "\\x00z"},
        {"\xe5\x8d", "\\xe5\\x8d"}, // cut short
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(EscapedText(text), shown) << text.toHex().toStdString();
}

} // namespace
