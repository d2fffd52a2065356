#include "rtsp/standard/RtspUrl.h"

#include <gtest/gtest.h>

using namespace playersdk::standard;

TEST(StandardRtspUrl, ReadsEachFormOfAuthority) {
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* host;
        uint16_t port;
        const char* path;
        const char* requestUrl;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1/test", "", "", "127.0.0.1", 554, "/test", "rtsp://127.0.0.1/test"},
        {"rtsp://cam.local:8554/a/b?x=1&y=2", "", "", "cam.local", 8554, "/a/b?x=1&y=2",
         "rtsp://cam.local:8554/a/b?x=1&y=2"},
        {"rtsp://admin:p%40ss%3Aword@10.0.0.2:554/live", "admin", "p@ss:word", "10.0.0.2", 554,
         "/live", "rtsp://10.0.0.2/live"},
        {"rtsp://us%20er@[::1]:8554/s", "us er", "", "::1", 8554, "/s", "rtsp://[::1]:8554/s"},
        {"RTSP://[fe80::1]", "", "", "fe80::1", 554, "/", "rtsp://[fe80::1]/"},
        {"rtsp://h?q=1", "", "", "h", 554, "/?q=1", "rtsp://h/?q=1"},
        {"rtsp://a:b@c@host:65535/", "a", "b@c", "host", 65535, "/", "rtsp://host:65535/"},
    };
    for (const Case& c : cases) {
        auto url = ParseRtspUrl(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->user, c.user) << c.text;
        EXPECT_EQ(url->password, c.password) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
        EXPECT_EQ(url->RequestUrl(), c.requestUrl) << c.text;
    }
}

TEST(StandardRtspUrl, RefusesWhatItCannotRead) {
    for (const char* text : {"",
                             "rtsp://",
                             "http://h/x",
                             "rtsp:/h/x",
                             "rtsp://:554/x",
                             "rtsp://h:0/x",
                             "rtsp://h:65536/x",
                             "rtsp://h:99999999999999999999/x",
                             "rtsp://h:12a/x",
                             "rtsp://h:/x",
                             "rtsp://[::1/x",
                             "rtsp://[]/x",
                             "rtsp://[::1]x/x",
                             "rtsp://[g::1]/x",
                             "rtsp://u%4@h/x",
                             "rtsp://u%zz@h/x",
                             "rtsp://u:%0D%0A@h/x",
                             "rtsp://%7f@h/x",
                             "rtsp://h x/y",
                             "rtsp://h/a b",
                             "rtsp://h/\x01"}) {
        EXPECT_FALSE(ParseRtspUrl(text)) << text;
    }
}

TEST(StandardRtspUrl, BaseIsContentBaseThenContentLocationThenRequestUrl) {
    EXPECT_EQ(ControlBase("rtsp://b/", "rtsp://l/", "rtsp://r/"), "rtsp://b/");
    EXPECT_EQ(ControlBase("", " rtsp://l/ ", "rtsp://r/"), "rtsp://l/");
    EXPECT_EQ(ControlBase("", "", "rtsp://r/"), "rtsp://r/");
}

TEST(StandardRtspUrl, ResolvesControlsAgainstTheBase) {
    struct Case {
        const char* base;
        const char* control;
        const char* resolved;
    };
    const Case cases[] = {
        {"rtsp://h/test/", "stream=0", "rtsp://h/test/stream=0"},     // GStreamer
        {"rtsp://h/test", "streamid=0", "rtsp://h/test/streamid=0"},  // rtsp-server-perl
        {"rtsp://h/test", "rtsp://h:1/test/trackID=0", "rtsp://h:1/test/trackID=0"},  // VLC
        {"rtsp://h/test/", "*", "rtsp://h/test/"},
        {"rtsp://h/test", "", "rtsp://h/test"},
        {"rtsp://h:8554/a/b?x=1", "/track1", "rtsp://h:8554/track1"},
        {"rtsp://h/a?x=1", "track1", "rtsp://h/a?x=1/track1"},
        {"rtsp://h/a", "RTSPS://other/t", "RTSPS://other/t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveControl(c.base, c.control), c.resolved) << c.base << " + " << c.control;
    }
}
