#include <gtest/gtest.h>

#include <string>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/shell/DebugLogFile.hpp"

using namespace Velmorand;

namespace {

constexpr const char* header = "time,event,rssi,smoothed,phase,idle\n";

class DebugLogFileTest : public ::testing::Test {
protected:
    SimWorld world;
    DebugLogFile log{world.files()};

    std::string file(std::string_view name) {
        const auto bytes = world.files().read(name);
        return bytes ? bytes.value() : "(none)";
    }
};

}  // namespace

TEST_F(DebugLogFileTest, ANewFileStartsWithTheHeaderAndNotesTakeOneLine) {
    log.write("12.5,tick,,,armed,");
    log.note("heads-up\nsent\r\nagain");
    log.write("13.5,tick,,,armed,");
    EXPECT_EQ(file(DebugLogFile::fileName),
              std::string(header) + "12.5,tick,,,armed,\n# heads-up sent again\n13.5,tick,,,armed,\n");
}

TEST_F(DebugLogFileTest, RotatesBeforeAppendingOnceTheFileHoldsFiveMillionBytes) {
    struct Case {
        std::size_t size;
        bool rotates;
    };
    for (const auto c : {Case{4'999'999, false}, Case{5'000'000, true}, Case{5'000'001, true}}) {
        SCOPED_TRACE(c.size);
        const std::string full(c.size, 'x');
        world.files().replace(DebugLogFile::previousFileName, "older");
        world.files().replace(DebugLogFile::fileName, full);
        log.write("1,tick,,,armed,");
        if (c.rotates) {
            EXPECT_EQ(file(DebugLogFile::previousFileName), full);
            EXPECT_EQ(file(DebugLogFile::fileName), std::string(header) + "1,tick,,,armed,\n");
        } else {
            EXPECT_EQ(file(DebugLogFile::previousFileName), "older");
            EXPECT_EQ(file(DebugLogFile::fileName), full + "1,tick,,,armed,\n");
        }
    }
}
