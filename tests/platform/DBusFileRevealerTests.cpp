/*
 * Drives the file revealer against a private session bus, with a dbusmock file manager that
 * records ShowItems calls and a recording URL opener for folders. When the file manager accepts,
 * the report's file URI goes out with an empty startup id, and nothing is opened or logged. When
 * no file manager owns the name, or it refuses, the containing folder's URI is opened instead, and
 * the cause is logged with a notice.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "Platform/linux/DBusFileRevealer.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakeLogind.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

class RecordingOpener final : public UrlOpener {
public:
    // Records each URL and always reports success, so the fallback path never sees the folder open
    // fail.
    bool open(std::string_view url) override {
        opened.emplace_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// The session's file manager, made from dbusmock: ShowItems answers as its script says. The bus
// stops it by process id.
class FakeFileManager {
public:
    FakeFileManager(PrivateBus& bus, const QString& showItems) : bus_(bus) {
        // Starts dbusmock on the session bus with the file manager's service name, object path
        // and, once more, the service name as the interface; the id stays empty if the mock could
        // not start.
        pid_ = bus.startMock({"--session", fileManager::service.toStdString(), fileManager::path.toStdString(),
                              fileManager::service.toStdString()},
                             fileManager::service);
        // Only a mock that started gets ShowItems, with signature "ass" (a string list and a
        // string) and the given script as its body.
        if (pid_)
            bus.call(fileManager::service, fileManager::path, QStringLiteral("org.freedesktop.DBus.Mock"),
                     QStringLiteral("AddMethod"), {"", QStringLiteral("ShowItems"), "ass", "", showItems});
    }
    bool running() const { return pid_.has_value(); }
    // The URIs and startup id of each call.
    std::vector<std::string> calls() {
        std::vector<std::string> texts;
        // Each call's URI list is joined by spaces and then followed by " | " and its startup id.
        for (const auto& arguments : mockCalls(bus_, fileManager::service, fileManager::path, "ShowItems"))
            texts.push_back(
                (arguments.value(0).toStringList().join(" ") + " | " + arguments.value(1).toString()).toStdString());
        return texts;
    }

private:
    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

const std::string report = "/home/ada/.local/state/Velmorand Reports/velmorand-report-2026-03-01-0815.txt";
// The space in the report's path appears as %20, so the revealer must percent-encode the path.
const std::string fileUri = "file:///home/ada/.local/state/Velmorand%20Reports/velmorand-report-2026-03-01-0815.txt";
// The folder's URI is the report's parent, with no trailing slash.
const std::string folderUri = "file:///home/ada/.local/state/Velmorand%20Reports";

TEST(DBusFileRevealer, TheFileManagerShowsTheFileSelected) {
    PrivateBus bus;
    if (const auto& why = bus.unavailable()) SKIP_WITHOUT_FAKE() << *why;
    FakeFileManager files(bus, "");
    ASSERT_TRUE(files.running()) << bus.unavailable().value_or("");
    RecordingOpener opener;
    LogLines log;
    DBusFileRevealer revealer(bus.connect(), opener, log);

    revealer.reveal(report);
    ASSERT_TRUE(runQtUntil([&] { return !files.calls().empty(); }));
    // Exactly one call, with the single file URI and an empty startup id.
    EXPECT_EQ(files.calls(), std::vector<std::string>{fileUri + " | "});
    // The reply is in by now; nothing more follows it.
    runQtFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(DBusFileRevealer, WithoutAFileManagerThatAnswersTheFolderOpens) {
    struct Case {
        const char* name;
        bool fileManager;
        std::string logged;
    };
    for (const auto& c : {Case{"no file manager", false, "org.freedesktop.DBus.Error.ServiceUnknown"},
                          Case{"a refusal", true, "refused by the test"}}) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        if (const auto& why = bus.unavailable()) SKIP_WITHOUT_FAKE() << *why;
        std::optional<FakeFileManager> files;
        // In the refusal case the mock answers with the refusal script; otherwise no service owns
        // the name, and the call fails with ServiceUnknown.
        if (c.fileManager) files.emplace(bus, mockRefusal);
        RecordingOpener opener;
        LogLines log;
        DBusFileRevealer revealer(bus.connect(), opener, log);

        revealer.reveal(report);
        ASSERT_TRUE(runQtUntil([&] { return !opener.opened.empty(); }));
        EXPECT_EQ(opener.opened, std::vector<std::string>{folderUri});
        // The fallback notice is logged exactly once, and the bus error's name or message is
        // logged as well.
        EXPECT_EQ(log.count("The file manager did not show the file, so its folder opens instead"), 1);
        EXPECT_TRUE(log.has(c.logged)) << ::testing::PrintToString(log.lines);
    }
}

}  // namespace
