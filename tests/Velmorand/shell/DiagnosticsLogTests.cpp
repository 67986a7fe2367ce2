#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/DiagnosticsLog.hpp"
#include "VelmorandCore/support/Text.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

class DiagnosticsLogTest : public ::testing::Test {
protected:
    SimWorld world;

    std::string file() { return world.files().read(DiagnosticsLog::fileName).value(); }
    std::string time() { return iso8601Text(world.clock().wall()).value(); }
    DiagnosticsLog launch() { return DiagnosticsLog(world.clock(), world.files(), "42", "6.1.0-18-amd64"); }
    // Whole lines of 100 bytes, numbered, the last one shorter, `bytes` in all.
    static std::string lines(std::size_t bytes) {
        std::string text;
        for (int n = 0; text.size() < bytes; ++n) {
            std::string line = "filler " + std::to_string(n) + " ";
            line.resize(std::min<std::size_t>(99, bytes - text.size() - 1), '.');
            text += line + '\n';
        }
        return text;
    }
};

}  // namespace

TEST_F(DiagnosticsLogTest, EachLaunchBeginsWithItsBuildAndKernelVersion) {
    launch();
    DiagnosticsLog(world.clock(), world.files(), "", "5.15");
    EXPECT_EQ(file(), time() + " launched build=42 macOS=6.1.0\n" + time() + " launched build=? macOS=5.15.0\n");
}

TEST(SystemVersionTest, KernelReleaseAsThreeNumbers) {
    struct Case {
        const char* release;
        const char* version;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"6.8.0", "6.8.0"},
        {"6.10.3-arch1-1", "6.10.3"},
        {"5.15", "5.15.0"},
        {"6.1-rc3", "6.1.0"},
        {"4.19.0.1", "4.19.0"},
        {"6", "6.0.0"},
        {"", "0.0.0"},
        {"linux", "0.0.0"},
        {"99999999999999999999.1.2", "0.0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(systemVersion(c.release), c.version) << c.release;
}

TEST_F(DiagnosticsLogTest, FieldsFollowTheEventAndLineBreaksBecomeBlanks) {
    auto log = launch();
    log.log("x", {{"a", "b c=d"}, {"e", ""}});
    log.log("link attached");
    log.log("name\nchanged", {{"k\r\ney", "1\n2"}, {"phone", "Anna\u2028s"}});
    std::vector<std::string> written;
    forEachLine(file(), [&](std::string_view line) {
        written.emplace_back(line);
        return true;
    });
    EXPECT_EQ(written, (std::vector<std::string>{
                           time() + " launched build=42 macOS=6.1.0",
                           time() + " x a=b c=d e=",
                           time() + " link attached",
                           time() + " name changed k ey=1 2 phone=Anna s",
                           "",
                       }));
}

TEST_F(DiagnosticsLogTest, TrimsOnlyPastTwoHundredThousandBytesToTheLastHundredThousandFromALineStart) {
    auto log = launch();
    const std::string line = time() + " x\n";
    for (const std::size_t after : {200'000u, 200'001u}) {
        SCOPED_TRACE(after);
        const std::string before = lines(after - line.size());
        world.files().replace(DiagnosticsLog::fileName, before);
        log.log("x");
        const std::string whole = before + line;
        if (after == 200'000u) {
            EXPECT_EQ(file(), whole);
        } else {
            const std::string window = whole.substr(whole.size() - 100'000);
            EXPECT_EQ(file(), window.substr(window.find('\n') + 1));
            EXPECT_EQ(file().substr(0, 7), "filler ");
        }
    }
}

TEST_F(DiagnosticsLogTest, AWindowWithoutALineStartKeepsItsWholeCharacters) {
    auto log = launch();
    std::string before;
    for (int i = 0; i < 100'000; ++i) before += "\u00e9";  // two bytes each, no line feed
    world.files().replace(DiagnosticsLog::fileName, before);
    log.log("x");
    const std::string whole = before + time() + " x\n";
    // The window starts on the second byte of an "é"; that byte goes.
    EXPECT_EQ(file(), whole.substr(whole.size() - 100'000 + 1));
    EXPECT_TRUE(isValidUtf8(file()));
}

TEST_F(DiagnosticsLogTest, ADroppedLineLeavesTheLogAsItWas) {
    auto log = launch();
    const std::string kept = file();
    world.failFiles(SystemError::fromErrno(ENOSPC));
    log.log("x", {{"a", std::string(300'000, 'b')}});
    world.failFiles(std::nullopt);
    EXPECT_EQ(file(), kept);
    for (const auto& entry : world.transcript()) EXPECT_EQ(entry.find("replace"), std::string::npos) << entry;
}

TEST_F(DiagnosticsLogTest, DamagedBytesCostACharacterNotTheLine) {
    auto log = launch();
    const std::string kept = file();
    log.log("x", {{"name",
                   "a\xff"
                   "b"}});
    EXPECT_EQ(file(), kept + time() +
                          " x name=a\xEF\xBF\xBD"
                          "b\n");
}
