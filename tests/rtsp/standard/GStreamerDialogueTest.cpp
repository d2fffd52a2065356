// The standard dialect's pieces against a running GStreamer RTSP server that asks for Digest
// authentication: the composer's requests and Authorization are accepted, and the reader
// cuts the PLAY reply and the interleaved RTP out of the real byte stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "rtsp/standard/ReplyHeaders.h"
#include "rtsp/standard/RtspMessageReader.h"
#include "rtsp/standard/RtspRequestComposer.h"
#include "rtsp/standard/RtspUrl.h"
#include "rtsp/standard/SessionDescription.h"
#include "support/Loopback.h"
#include "tools/TcpClient.h"

using namespace playersdk::standard;
using playersdk::rtspserver::test::TcpClient;

namespace {
// tests/interop/gst_rtsp_server.py on 127.0.0.1 and a free port, stopped by its pid.
class GStreamerServer {
public:
    GStreamerServer() : port(playersdk::test::ClosedTcpPort()) {
        int out[2];  // a socket pair rather than a pipe, so that ReadAvailable can read it
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, out) != 0) {
            return;
        }
        const std::string script =
            std::string(PLAYERSDK_RTSP_TESTDATA) + "/../../interop/gst_rtsp_server.py";
        const std::string portText = std::to_string(port);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            execl("/usr/bin/python3", "python3", script.c_str(), portText.c_str(), "/test",
                  "--auth=user:secret", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The script says "serving ..." once it listens; nothing when it cannot start.
        ready = m_pid > 0 && playersdk::test::ReadAvailable(out[0], 20000).find("serving") == 0;
        close(out[0]);
    }
    ~GStreamerServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    uint16_t port;
    bool ready = false;

private:
    pid_t m_pid = -1;
};

// Sends a request and returns the reply, passing over interleaved frames before it.
RtspMessage Exchange(TcpClient& client, CRtspMessageReader& reader, const std::string& request) {
    EXPECT_TRUE(client.Send(request));
    for (;;) {
        ReadEvent e = reader.Next();
        if (e.kind == ReadEvent::Kind::Message || e.kind == ReadEvent::Kind::Error) {
            EXPECT_EQ(e.kind, ReadEvent::Kind::Message);
            return e.message;
        }
        if (e.kind == ReadEvent::Kind::NeedMore) {
            std::string bytes = client.ReadSome(10000);
            if (bytes.empty()) {
                ADD_FAILURE() << "no reply to " << request;
                return {};
            }
            reader.Feed(bytes.data(), bytes.size());
        }
    }
}
}  // namespace

TEST(StandardGStreamerDialogue, DigestAnswerIsAcceptedAndInterleavedRtpFollowsPlay) {
    GStreamerServer server;
    if (!server.ready) {
        GTEST_SKIP() << "GStreamer's RTSP server (python3-gi, gir1.2-gst-rtsp-server-1.0) "
                        "did not start";
    }
    auto url =
        ParseRtspUrl("rtsp://user:secret@127.0.0.1:" + std::to_string(server.port) + "/test");
    ASSERT_TRUE(url);
    const std::string requestUrl = url->RequestUrl();
    TcpClient client(server.port);
    ASSERT_TRUE(client.connected());
    CRtspMessageReader reader;
    CRtspRequestComposer composer;

    RtspMessage refused = Exchange(client, reader, composer.Describe(requestUrl));
    ASSERT_EQ(refused.start.status, 401);
    auto challenge = StrongestChallenge(ParseWwwAuthenticate(*refused.Header("WWW-Authenticate")));
    ASSERT_TRUE(challenge);
    composer.SetCredentials(url->user, url->password);
    composer.SetChallenge(*challenge);

    RtspMessage describe = Exchange(client, reader, composer.Describe(requestUrl));
    ASSERT_EQ(describe.start.status, 200);
    auto track = ChooseVideoTrack(ParseSessionDescription(describe.body));
    ASSERT_TRUE(track);
    std::string base(ControlBase(describe.Header("Content-Base").value_or(""),
                                 describe.Header("Content-Location").value_or(""), requestUrl));
    const std::string trackUrl = ResolveControl(base, track->control);

    RtspMessage setup = Exchange(client, reader, composer.SetupInterleaved(trackUrl, 0));
    ASSERT_EQ(setup.start.status, 200);
    auto transport = ParseTransport(setup.Header("Transport").value_or(""));
    ASSERT_TRUE(transport && transport->interleaved);
    auto session = ParseSession(setup.Header("Session").value_or(""));
    ASSERT_TRUE(session);
    composer.SetSessionId(session->id);

    RtspMessage play = Exchange(client, reader, composer.Play(base, track->stored));
    ASSERT_EQ(play.start.status, 200);
    auto rtpInfo = ParseRtpInfo(play.Header("RTP-Info").value_or(""));
    ASSERT_EQ(rtpInfo.size(), 1u);
    EXPECT_EQ(rtpInfo[0].url, trackUrl);

    // The first RTP packet on the RTP channel carries the sequence number RTP-Info named.
    ReadEvent e = reader.Next();
    while (e.kind == ReadEvent::Kind::NeedMore) {
        std::string bytes = client.ReadSome(10000);
        ASSERT_FALSE(bytes.empty());
        reader.Feed(bytes.data(), bytes.size());
        e = reader.Next();
    }
    ASSERT_EQ(e.kind, ReadEvent::Kind::Frame);
    EXPECT_EQ(e.frame.channel, transport->interleaved->first);
    ASSERT_GE(e.frame.size, 12u);
    EXPECT_EQ((e.frame.data[2] << 8) | e.frame.data[3], rtpInfo[0].seq.value_or(-1));

    EXPECT_EQ(Exchange(client, reader, composer.Teardown(base)).start.status, 200);
}
