/*
 * Checks RandomSource::uniform in two ways. Against each backend through the harness, it checks
 * that draws cover a range, that equal or reversed bounds work, and that the full int64 range
 * works. Against ScriptedWords, which feeds nextWord from a fixed list, it checks which raw words
 * are refused so that low results are not favoured.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "platform/PlatformHarness.hpp"

using namespace Velmorand;
using namespace Velmorand::test;

class RandomSourceContract : public ContractTest {
protected:
    RandomSource& random = harness->random();
};

TEST_P(RandomSourceContract, DrawsCoverTheRangeWithBothEnds) {
    std::set<std::int64_t> seen;
    // With 400 draws over four values, the chance of missing any one value is about (3/4)^400, so
    // a gap means a real fault.
    for (int i = 0; i < 400; ++i) {
        const auto value = random.uniform(-1, 2);
        ASSERT_GE(value, -1);
        ASSERT_LE(value, 2);
        seen.insert(value);
    }
    EXPECT_EQ(seen, (std::set<std::int64_t>{-1, 0, 1, 2}));
    EXPECT_EQ(random.uniform(7, 7), 7);
    // Bounds given high first must still give a value between them.
    const auto swapped = random.uniform(60000, 1);
    EXPECT_TRUE(swapped >= 1 && swapped <= 60000);
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    std::set<std::int64_t> wide;
    // More than one distinct value among eight draws shows that the widest range still varies.
    for (int i = 0; i < 8; ++i) wide.insert(random.uniform(lowest, highest));
    EXPECT_GT(wide.size(), 1u);
}

INSTANTIATE_FOR_BOTH_BACKENDS(RandomSourceContract);

namespace {

// Hands out the words it is given, in order.
class ScriptedWords final : public RandomSource {
public:
    explicit ScriptedWords(std::vector<std::uint64_t> words) : words_(std::move(words)) {}

protected:
    // at() throws once the list runs out, so a test that draws more words than it scripted fails
    // loudly.
    std::uint64_t nextWord() override { return words_.at(next_++); }

private:
    std::vector<std::uint64_t> words_;
    std::size_t next_ = 0;
};

}  // namespace

TEST(RandomSource, DrawsAgainRatherThanFavourLowNumbers) {
    // 2^64 mod 3 is 1: the word 0 would make 0 likelier than 1 and 2, so it is drawn again.
    ScriptedWords random({0, 5});
    // Word 5 is accepted: 10 + 5 % 3 = 12.
    EXPECT_EQ(random.uniform(10, 12), 12);
    // 2^64 mod 60000 = 51616: every word below that is refused.
    ScriptedWords lemire({51615, 51616});
    EXPECT_EQ(lemire.uniform(1, 60000), 1 + 51616 % 60000);
    // The full range spans 2^64 values, so no word is refused, and min + (2^64 − 1) gives the
    // maximum.
    ScriptedWords whole({std::numeric_limits<std::uint64_t>::max()});
    EXPECT_EQ(whole.uniform(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
}
