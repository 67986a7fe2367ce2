#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {
namespace {

enum class Colour { red, green, blue };
// Codes out of declaration order, and a 0 that is a real code.
enum class Signal { off, on, blinking };
enum class Mark { none, tick, cross };
enum class Twice { a, b };

}  // namespace

template <>
struct EnumTable<Colour> {
    static constexpr TextCase<Colour> cases[] = {
        {Colour::red, "red"},
        {Colour::green, "green"},
        {Colour::blue, "blue-ish"},
    };
};

template <>
struct EnumTable<Signal> {
    static constexpr RawCase<Signal> cases[] = {{Signal::off, 0}, {Signal::on, 7}, {Signal::blinking, 255}};
};

template <>
struct EnumTable<Mark> {
    static constexpr TextRawCase<Mark> cases[] = {
        {Mark::none, "none", 3}, {Mark::tick, "tick", 1}, {Mark::cross, "cross", 2}};
};

template <>
struct EnumTable<Twice> {
    static constexpr TextCase<Twice> cases[] = {{Twice::a, "same"}, {Twice::b, "same"}};
};

namespace {

static_assert(HasText<Colour> && !HasRawValue<Colour>);
static_assert(!HasText<Signal> && HasRawValue<Signal>);
static_assert(HasText<Mark> && HasRawValue<Mark>);
static_assert(!HasText<int> && !HasRawValue<int>);
// A text or code listed twice would make one lookup ambiguous; the functions refuse to compile.
static_assert(!detail::isOneToOne<Twice>());
// Tables are read at compile time too.
static_assert(fromText<Colour>("blue-ish") == Colour::blue && rawValue(Signal::blinking) == 255);

TEST(EnumTable, TextsBothWaysExactlyOnly) {
    EXPECT_EQ(toText(Colour::blue), "blue-ish");
    EXPECT_EQ(toText(Mark::cross), "cross");
    for (const auto colour : {Colour::red, Colour::green, Colour::blue}) {
        EXPECT_EQ(fromText<Colour>(toText(colour)), colour) << toText(colour);
    }
    for (const char* text : {"Red", "red ", " red", "", "blue", "tick"}) {
        EXPECT_EQ(fromText<Colour>(text), std::nullopt) << text;
    }
    EXPECT_EQ(fromText<Mark>("tick"), Mark::tick);
}

TEST(EnumTable, RawCodesBothWaysForAnyIntegerType) {
    struct Row {
        Signal signal;
        std::uint8_t raw;
    };
    for (const auto& row : {Row{Signal::off, 0}, Row{Signal::on, 7}, Row{Signal::blinking, 255}}) {
        EXPECT_EQ(rawValue(row.signal), row.raw);
        EXPECT_EQ(fromRaw<Signal>(row.raw), row.signal);
        EXPECT_EQ(fromRaw<Signal>(static_cast<std::int64_t>(row.raw)), row.signal);
    }
    EXPECT_EQ(rawValue(Mark::none), 3);
    EXPECT_EQ(fromRaw<Mark>(1), Mark::tick);
    // Wide values are compared whole, never cut to a byte.
    for (const std::int64_t wrong : {std::int64_t{1}, std::int64_t{256}, std::int64_t{263}, std::int64_t{-1},
                                     std::int64_t{-256}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(fromRaw<Signal>(wrong), std::nullopt) << wrong;
    }
    EXPECT_EQ(fromRaw<Signal>(std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

TEST(EnumTable, ValueOutsideTheTableHasNeitherTextNorCode) {
    EXPECT_EQ(toText(static_cast<Colour>(9)), "");
    EXPECT_EQ(rawValue(static_cast<Signal>(9)), 0);
}

TEST(EnumTable, JsonHoldsTheTextOrElseTheRawValue) {
    EXPECT_EQ(json::enumeration(Colour::blue), Json("blue-ish"));
    EXPECT_EQ(json::enumeration(Signal::on), Json(7));
    EXPECT_EQ(json::toEnumeration<Colour>(Json("green")), Colour::green);
    EXPECT_EQ(json::toEnumeration<Signal>(Json(255)), Signal::blinking);
    EXPECT_EQ(json::toEnumeration<Signal>(Json(7.0)), Signal::on);  // a whole number written with a point
    for (const Json& bad : {Json("Green"), Json(1), Json(nullptr)}) {
        EXPECT_THROW(json::toEnumeration<Colour>(bad), DecodeError) << bad.dump();
    }
    for (const Json& bad : {Json(1), Json(263), Json(-1), Json(7.5), Json("7"), Json(true)}) {
        EXPECT_THROW(json::toEnumeration<Signal>(bad), DecodeError) << bad.dump();
    }
}

}  // namespace
}  // namespace VelmorandCore
