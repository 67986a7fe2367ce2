/*
 * Checks that each FileStore backend keeps the same contract. Writers return an optional failure
 * that is empty on success; readers return the value, or an error that can tell a missing file.
 * Only plain single names are accepted, and a file the harness breaks yields a failure carrying
 * the system's text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/PlatformHarness.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

class FileStoreContract : public ContractTest {
protected:
    FileStore& files = harness->files();
};

TEST_P(FileStoreContract, AppendReplaceMoveAndRemove) {
    // append creates the file on first use and extends it afterwards: "one\n" then "two\n" gives 8
    // bytes.
    EXPECT_FALSE(files.append("log.txt", "one\n"));
    EXPECT_FALSE(files.append("log.txt", "two\n"));
    ASSERT_TRUE(files.read("log.txt"));
    EXPECT_EQ(files.read("log.txt").value(), "one\ntwo\n");
    EXPECT_EQ(files.size("log.txt").value(), 8u);

    EXPECT_FALSE(files.replace("state.json", "old"));
    // The explicit length keeps the embedded NUL, so all 9 bytes must be stored and read back.
    EXPECT_FALSE(files.replace("state.json", std::string("new\0bytes", 9)));
    EXPECT_EQ(files.read("state.json").value(), std::string("new\0bytes", 9));

    EXPECT_FALSE(files.move("log.txt", "state.json"));  // replaces the target
    EXPECT_EQ(files.read("state.json").value(), "one\ntwo\n");
    EXPECT_TRUE(files.read("log.txt").error().isMissing());

    EXPECT_FALSE(files.remove("state.json"));
    EXPECT_TRUE(files.size("state.json").error().isMissing());
    // Removing or moving a file that does not exist fails with a missing error, not silently.
    EXPECT_TRUE(files.remove("state.json")->isMissing());
    EXPECT_TRUE(files.move("nothing", "else")->isMissing());
    EXPECT_FALSE(files.read("else"));
}

TEST_P(FileStoreContract, RefusesEveryNameThatIsNotPlain) {
    ASSERT_FALSE(files.replace("target", "x"));
    // Each name that is empty, a dot entry, holds a slash or holds a NUL is refused by every
    // operation, including as either end of a move.
    for (const auto& name : std::vector<std::string>{"", ".", "..", "/", "a/b", "../escape", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files.size(name));
        EXPECT_FALSE(files.read(name));
        EXPECT_TRUE(files.append(name, "x"));
        EXPECT_TRUE(files.replace(name, "x"));
        EXPECT_TRUE(files.remove(name));
        EXPECT_TRUE(files.move(name, "target"));
        EXPECT_TRUE(files.move("target", name));
    }
    // The refused moves have left target's content untouched.
    EXPECT_EQ(files.read("target").value(), "x");
}

TEST_P(FileStoreContract, AFailureGivesTheSystemsReason) {
    // breakFile makes report.txt unusable, so writes fail and reads find nothing.
    harness->breakFile("report.txt");
    const auto failure = files.replace("report.txt", "x");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->text.empty());
    EXPECT_TRUE(files.append("report.txt", "x"));
    EXPECT_FALSE(files.read("report.txt"));
    EXPECT_FALSE(files.size("report.txt"));
}

// Runs every test above once per backend.
INSTANTIATE_FOR_BOTH_BACKENDS(FileStoreContract);
