/*
 * Runs one contract for report files against the simulated folder and the XDG folder on Linux.
 * ReportFolder wraps each backend with what the tests need to inspect it: reading the file at the
 * path write returned, planting foreign files, listing names in sorted order, and breaking the
 * folder. The test parameter is a factory, so each test gets a fresh folder; the Linux one lives
 * under its own LinuxTestHome. The tests cover replacing a report, refusing names that are not
 * plain, a sweep that spares foreign files, and the reason given by a broken folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/XdgReportFiles.hpp"
#include "Platform/sim/SimReportFiles.hpp"
#include "platform/LinuxTestHome.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

namespace {

// One backend of the report folder, with what a test needs to look into it.
class ReportFolder {
public:
    virtual ~ReportFolder() = default;
    virtual ReportFiles& files() = 0;
    virtual std::optional<std::string> contents(const std::string& path) const = 0;
    // Puts a file there the way something other than the app would.
    virtual void plant(const std::string& name, const std::string& text) = 0;
    virtual std::vector<std::string> names() const = 0;  // sorted
    // A fault that not even root writes through.
    virtual void breakFolder() = 0;
};

class SimFolder final : public ReportFolder {
public:
    ReportFiles& files() override { return files_; }
    std::optional<std::string> contents(const std::string& path) const override {
        const std::string prefix = std::string(SimReportFiles::folder) + "/";
        // A path outside the sim folder is treated like a missing file.
        if (!path.starts_with(prefix)) return std::nullopt;
        const auto found = files_.files().find(path.substr(prefix.size()));
        if (found == files_.files().end()) return std::nullopt;
        return found->second;
    }
    void plant(const std::string& name, const std::string& text) override { files_.plant(name, text); }
    std::vector<std::string> names() const override {
        std::vector<std::string> names;
        for (const auto& [name, text] : files_.files()) names.push_back(name);
        return names;
    }
    // The sim fails with ENOTDIR, matching the Linux break below, where a file stands where the
    // folder should be.
    void breakFolder() override { files_.fail(SystemError::fromErrno(ENOTDIR)); }

private:
    SimReportFiles files_;
};

class LinuxFolder final : public ReportFolder {
public:
    ReportFiles& files() override { return files_; }
    std::optional<std::string> contents(const std::string& path) const override {
        // is_regular_file is false for a missing path, so no read is attempted then.
        if (!std::filesystem::is_regular_file(path)) return std::nullopt;
        return test::contents(path);
    }
    void plant(const std::string& name, const std::string& text) override {
        test::write(files_.folder() + "/" + name, text);
    }
    std::vector<std::string> names() const override {
        std::vector<std::string> names;
        // The error-code overload lets a missing folder list as empty instead of throwing.
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(files_.folder(), missing)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Creates the parent, then puts a regular file at the folder's own path. Creating the folder
    // and writing into it then fail even for root, unlike a permission change.
    void breakFolder() override {
        std::filesystem::create_directories(std::filesystem::path(files_.folder()).parent_path());
        std::ofstream(files_.folder()) << "a file where the folder goes";
    }

private:
    LinuxTestHome home_;
    // home_ is declared before files_, so the home exists when files_ takes its root.
    XdgReportFiles files_{home_.root() + "/cache/Velmorand/reports"};
};

using FolderFactory = std::unique_ptr<ReportFolder> (*)();

class ReportFilesContract : public ::testing::TestWithParam<FolderFactory> {
protected:
    // folder is declared before files, so files binds to a backend that already exists.
    std::unique_ptr<ReportFolder> folder = GetParam()();
    ReportFiles& files = folder->files();
};

const std::string reportName = "velmorand-report-2024-05-06-1403.txt";

}  // namespace

TEST_P(ReportFilesContract, WritesUnderTheNameAndReplacesAnEarlierReport) {
    const auto first = files.write(reportName, "first\n");
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_TRUE(first.value().ends_with("/" + reportName)) << first.value();
    EXPECT_EQ(folder->contents(first.value()), "first\n");

    // Twelve bytes with an embedded NUL check that the write is not cut short at the first zero
    // byte.
    const auto second = files.write(reportName, std::string("second\0bytes", 12));
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(folder->contents(second.value()), std::string("second\0bytes", 12));
    EXPECT_EQ(folder->names(), std::vector<std::string>{reportName});  // nothing temporary left behind
}

TEST_P(ReportFilesContract, RefusesEveryNameThatIsNotPlain) {
    // Empty and dot names, a separator, a path that climbs out, and an embedded NUL; each must be
    // refused and leave no file.
    for (const auto& name : std::vector<std::string>{"", ".", "..", "a/b", "../escape", std::string("a\0b", 3)}) {
        EXPECT_FALSE(files.write(name, "x")) << name;
    }
    EXPECT_EQ(folder->names(), std::vector<std::string>{});
}

TEST_P(ReportFilesContract, TheSweepRemovesReportsOnly) {
    // sweep returns a failure, so false means success; a folder that does not exist yet is not an
    // error.
    EXPECT_FALSE(files.sweep());  // before there is a folder
    ASSERT_TRUE(files.write(reportName, "report"));
    // A leftover temporary file carrying the report prefix must be swept as well.
    folder->plant("velmorand-report-0123456789abcdef.tmp", "cut short");
    folder->plant("notes.txt", "kept");
    folder->plant("Velmorand-report-other.txt", "kept: the prefix is matched exactly");
    EXPECT_FALSE(files.sweep());
    EXPECT_EQ(folder->names(), (std::vector<std::string>{"Velmorand-report-other.txt", "notes.txt"}));
}

TEST_P(ReportFilesContract, ABrokenFolderGivesTheReason) {
    folder->breakFolder();
    const auto written = files.write(reportName, "x");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().text.empty());
    // With the folder broken, the sweep does report a failure.
    EXPECT_TRUE(files.sweep());
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportFilesContract,
                         ::testing::Values(
                             +[]() -> std::unique_ptr<ReportFolder> { return std::make_unique<SimFolder>(); },
                             +[]() -> std::unique_ptr<ReportFolder> { return std::make_unique<LinuxFolder>(); }),
                         [](const auto& info) { return info.index == 0 ? "Sim" : "Linux"; });
