/*
 * Builds the Linux PlatformHarness that shared platform tests run against. It holds the real Linux
 * backends (clock, Qt main loop, random source, settings and app file stores, autostart item)
 * inside a private LinuxTestHome, runs the Qt event loop for the wait helpers, and breaks the
 * stores by putting a folder where a file is expected. A global gtest environment creates the
 * single QCoreApplication before the first test and destroys it after the last.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Platform/linux/GetrandomRandomSource.hpp"
#include "Platform/linux/LinuxClock.hpp"
#include "Platform/linux/QtMainLoop.hpp"
#include "Platform/linux/SettingsFileStore.hpp"
#include "Platform/linux/XdgAutostartLoginItem.hpp"
#include "Platform/linux/XdgFileStore.hpp"
#include "platform/LinuxTestHome.hpp"
#include "platform/PlatformHarness.hpp"
#include "platform/QtWait.hpp"

namespace Velmorand::test {

namespace {

// Qt's loop needs one application object for the whole program.
class QtApplication final : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QCoreApplication keeps references to argc and argv, so both must live as long as app_. name_
    // is a writable buffer because argv holds char*.
    int argc_ = 1;
    char name_[16] = "tests_platform";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// Registered during static initialization; gtest takes ownership of the environment and deletes
// it.
[[maybe_unused]] ::testing::Environment* const qtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

// The upper bound on each runUntil wait; past it the wait returns false instead of hanging the
// test run.
constexpr auto limit = std::chrono::seconds(10);
constexpr VelmorandCore::Seconds retryDelay{0.02};

class RecordingLog final : public SystemLog {
public:
    void info(std::string_view subsystem, std::string_view category, std::string_view text) override {
        // Records each line as "subsystem/category: text", with the text flattened by oneLine so
        // one entry stays one line.
        lines.push_back(std::string(subsystem) + "/" + std::string(category) + ": " + oneLine(text));
    }
    std::vector<std::string> lines;
};

class LinuxHarness final : public PlatformHarness {
public:
    Clock& clock() override { return clock_; }
    MainLoop& loop() override { return loop_; }
    RandomSource& random() override { return random_; }
    FileStore& files() override { return files_; }
    LoginItem& loginItem() override { return loginItem_; }

    bool runUntil(const std::function<bool()>& done) override { return runQtUntil(done, limit); }
    // Handles the events already pending, without waiting for new ones.
    void runDue() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void stall(VelmorandCore::Seconds span) override {
        // Blocks the thread outright, so no Qt events are handled during the stall.
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(span));
    }

    std::unique_ptr<VelmorandCore::KeyValueStore> openStore() override {
        return std::make_unique<SettingsFileStore>(loop_, log_, retryDelay);
    }
    std::vector<std::string> storeLog() const override { return log_.lines; }

    // A folder in place of settings.json makes every read and write of the file fail until
    // mendStore removes it.
    void breakStore() override { home_.makeFolder(SettingsFileStore::standardFolder() + "/settings.json"); }
    void mendStore() override { home_.removeFolder(SettingsFileStore::standardFolder() + "/settings.json"); }
    void breakFile(std::string_view name) override {
        home_.makeFolder(XdgFileStore::standardFolder() + "/" + std::string(name));
    }
    // A folder in place of the desktop entry makes enabling the autostart item fail.
    void breakLoginItem() override { home_.makeFolder(XdgAutostartLoginItem::standardFolder() + "/velmorand.desktop"); }

private:
    LinuxTestHome home_;  // first: the backends below read its folders
    LinuxClock clock_;
    QtMainLoop loop_;
    GetrandomRandomSource random_;
    RecordingLog log_;
    XdgFileStore files_{log_, {}};
    // The executable path is only written into the entry, never run.
    XdgAutostartLoginItem loginItem_{XdgAutostartLoginItem::standardFolder(), "/opt/Velmorand App/velmorand"};
};

}  // namespace

std::unique_ptr<PlatformHarness> makeLinuxHarness() { return std::make_unique<LinuxHarness>(); }

}  // namespace Velmorand::test
