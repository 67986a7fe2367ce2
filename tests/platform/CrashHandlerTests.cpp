/*
 * Forks children that install the crash handler and then crash in several ways. Each test checks
 * that the child died of the original signal and left exactly one owner-only report. The core's
 * crash-report reader must be able to summarise that report with the given version, build, OS and
 * exception, and a trace that starts in the expected image. Further tests check that the report is
 * named by the UTC second it carries, and that the standard crash folder follows XDG_STATE_HOME or
 * else falls back under the home's .local/state.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/CrashHandler.hpp"
#include "Platform/linux/XdgCrashReportFolder.hpp"
#include "Velmorand/shell/CrashReporter.hpp"
#include "platform/LinuxTestHome.hpp"
#include "platform/TestProcess.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
namespace fs = std::filesystem;

namespace {

// Runs `crash` in a child with the handler installed; gives how the child ended.
int crashInChild(const std::string& folder, const std::function<void()>& crash) {
    // Forking keeps the handler and the crash out of the test process; the parent only waits for
    // the result.
    const pid_t child = ::fork();
    if (child == 0) {
        // A truthy result from installCrashHandler ends the child with code 3, and a crash that
        // returns ends it with code 4; both are normal exits, so the parent's WIFSIGNALED check
        // fails.
        if (installCrashHandler(folder, {.appVersion = "2.1", .build = "214"})) ::_exit(3);
        crash();
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

std::vector<std::string> reportsIn(const std::string& folder) {
    std::vector<std::string> names;
    // Every entry is listed, not only reports, so the single-entry checks also catch stray files.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The first page is never mapped; an address the compiler cannot see is no null pointer to
// the sanitizers, so the kernel's fault reaches the handler.
[[gnu::noinline]] void writeToPageZero() {
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

TEST(CrashHandler, WritesAReportTheCoreReadsThenDiesOfTheSameSignal) {
    struct Case {
        const char* name;
        std::function<void()> crash;
        int signal;
        const char* exception;
        const char* firstImage;  // where the trace starts
    };
    const Case cases[] = {
        {"raised SIGSEGV", [] { ::raise(SIGSEGV); }, SIGSEGV, "Segmentation fault (SIGSEGV)", "libc.so.6: "},
        {"a write to page zero", writeToPageZero, SIGSEGV, "Segmentation fault (SIGSEGV)", "tests_platform: "},
        {"abort", [] { std::abort(); }, SIGABRT, "Aborted (SIGABRT)", "libc.so.6: "},
        {"raised SIGFPE", [] { ::raise(SIGFPE); }, SIGFPE, "Arithmetic exception (SIGFPE)", "libc.so.6: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The nested crashes folder does not exist yet, so the handler has to create it; the
        // permission check below covers the folder it made.
        const std::string folder = makeTemporaryFolder("velmorand-crash") + "/state/Velmorand/crashes";
        const int status = crashInChild(folder, c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const auto names = reportsIn(folder);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with("Velmorand-") && names[0].ends_with(".ips")) << names[0];
        struct stat info {};
        ASSERT_EQ(::stat((folder + "/" + names[0]).c_str(), &info), 0);
        // Masking with 07777 drops the file-type bits, leaving only permissions, which must be
        // owner read and write alone.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

        const auto summary =
            VelmorandCore::CrashReports::summary(contents(folder + "/" + names[0]), "com.velmorand.mac");
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->appVersion, "2.1");
        EXPECT_EQ(summary->build, "214");
        EXPECT_TRUE(summary->osVersion.starts_with("Linux ")) << summary->osVersion;
        EXPECT_EQ(summary->exception, c.exception);
        ASSERT_FALSE(summary->topFrames.empty());
        // Raised signals and abort start their traces in libc, while the direct fault starts in
        // the test binary itself.
        EXPECT_TRUE(summary->topFrames.front().starts_with(c.firstImage)) << summary->topFrames.front();
        // Three parent_path steps climb from .../state/Velmorand/crashes back up to the temporary
        // root that was made.
        fs::remove_all(fs::path(folder).parent_path().parent_path().parent_path());
    }
}

TEST(CrashHandler, NamesTheFileByTheTimeInUtc) {
    const std::string root = makeTemporaryFolder("velmorand-crash");
    const int status = crashInChild(root, [] { ::raise(SIGBUS); });
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto names = reportsIn(root);
    ASSERT_EQ(names.size(), 1u);
    const std::string text = contents(root + "/" + names[0]);
    // "Velmorand-2024-05-01-101010.ips" and "2024-05-01 10:10:10.00 +0000" name the same second.
    const std::string stamp = text.substr(text.find("\"timestamp\":\"") + 13, 19);
    // Skipping the 10-character "Velmorand-" prefix leaves the 17-character "YYYY-MM-DD-hhmmss".
    std::string fromName = names[0].substr(10, 17);
    EXPECT_EQ(stamp.substr(0, 10), fromName.substr(0, 10));
    // The hours, minutes and seconds at offsets 11, 14 and 17 of the stamp, joined together, must
    // equal the six digits after the date in the name.
    EXPECT_EQ(stamp.substr(11, 2) + stamp.substr(14, 2) + stamp.substr(17, 2), fromName.substr(11, 6));
    fs::remove_all(root);
}

TEST(CrashHandler, TheStandardFolderIsUnderTheStateHome) {
    LinuxTestHome home;
    const char* old = std::getenv("XDG_STATE_HOME");
    // The caller's value is kept so that it can be put back after the test.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_STATE_HOME", (home.root() + "/state").c_str(), 1);
    EXPECT_EQ(standardCrashFolder(), home.root() + "/state/Velmorand/crashes");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(standardCrashFolder(), home.root() + "/home/.local/state/Velmorand/crashes");
    // When there was no earlier value, the variable stays unset, as the unsetenv above left it.
    if (saved) ::setenv("XDG_STATE_HOME", saved->c_str(), 1);
}
