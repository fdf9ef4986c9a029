/*
 * Checks how release versions are read and ordered, through tables of parameterised cases. One
 * table asks whether a candidate is newer than a fixed running version, and two others parse a
 * pair of texts and look at the sign of the comparison. The last table holds texts that must be
 * refused. Parsing and comparing return separate results, so each test makes sure its texts were
 * readable before using the parsed values.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/version_order.hpp"

namespace brisane {
namespace {

struct NewerCase {
    const char* candidate;
    bool newer;
};

class NewerThanCurrent : public ::testing::TestWithParam<NewerCase> {};

TEST_P(NewerThanCurrent, AgainstTheRunningVersion) {
    const auto result = is_newer_version(GetParam().candidate, "1.0.1");
    // ASSERT_TRUE leaves the test on failure, so the result is dereferenced only when it holds a
    // value.
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(*result, GetParam().newer) << GetParam().candidate;
}

INSTANTIATE_TEST_SUITE_P(Table, NewerThanCurrent,
                         ::testing::Values(NewerCase{"1.0.2", true}, NewerCase{"1.0.10", true},
                                           NewerCase{"1.1rc1", true}, NewerCase{"1.1a0", true},
                                           NewerCase{"2", true}, NewerCase{"1.0.1.1", true},
                                           NewerCase{"1.0.1", false}, NewerCase{"1.0.1.0", false},
                                           NewerCase{"1.0.0", false}, NewerCase{"1.0.1rc2", false},
                                           NewerCase{"1.0.1b9", false}, NewerCase{"1.0", false},
                                           NewerCase{"0.99.99", false}));

struct OrderCase {
    const char* lower;
    const char* higher;
};

class StrictOrder : public ::testing::TestWithParam<OrderCase> {};

// Both directions are checked, so a comparison that gave the same sign for every pair would fail.
TEST_P(StrictOrder, LowerIsBelowHigherAndNotTheReverse) {
    const auto a = parse_release_version(GetParam().lower);
    const auto b = parse_release_version(GetParam().higher);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_TRUE(compare_versions(*a, *b) < 0) << GetParam().lower << " < " << GetParam().higher;
    EXPECT_TRUE(compare_versions(*b, *a) > 0);
}

// Within one release the order is a, b, rc, then the plain release, and the number after the
// letters compares as a number: rc2 is below rc10.
INSTANTIATE_TEST_SUITE_P(
    Table, StrictOrder,
    ::testing::Values(OrderCase{"1.0.9", "1.0.10"}, OrderCase{"1.0a1", "1.0a2"},
                      OrderCase{"1.0a9", "1.0b1"}, OrderCase{"1.0b9", "1.0rc1"},
                      OrderCase{"1.0rc9", "1.0"}, OrderCase{"1.0rc10", "1.0.0.1"},
                      OrderCase{"1.0rc2", "1.0rc10"}, OrderCase{"9", "10"},
                      // Numbers too long for any integer type still compare exactly.
                      OrderCase{"1.99999999999999999999998", "1.99999999999999999999999"},
                      OrderCase{"1.2", "1.100000000000000000000000000"}));

struct SameCase {
    const char* a;
    const char* b;
};

class SameVersion : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameVersion, OrderEqual) {
    const auto a = parse_release_version(GetParam().a);
    const auto b = parse_release_version(GetParam().b);
    ASSERT_TRUE(a.ok()) << a.message();
    ASSERT_TRUE(b.ok()) << b.message();
    EXPECT_TRUE(compare_versions(*a, *b) == 0) << GetParam().a << " == " << GetParam().b;
}

// Leading zeros, a leading v, letter case, separators and outer whitespace make no difference. A
// pre-release without a number counts as 0, so 1.1rc equals 1.1pre0.
INSTANTIATE_TEST_SUITE_P(
    Table, SameVersion,
    ::testing::Values(SameCase{"1.0.1", "1.0.1.0.0"}, SameCase{"1.0.1", "v1.0.1"},
                      SameCase{"01.000.1", "1.0.1"}, SameCase{"1.1rc1", "1.1RC1"},
                      SameCase{"1.1rc1", "1.1-rc.1"}, SameCase{"1.1rc1", "1.1c1"},
                      SameCase{"1.1a0", "1.1alpha"}, SameCase{"1.1b2", "1.1beta2"},
                      SameCase{"1.1rc", "1.1pre0"}, SameCase{" 1.0.1\n", "1.0.1"}));

class Unreadable : public ::testing::TestWithParam<const char*> {};

TEST_P(Unreadable, IsRefusedWithTheTextNamed) {
    const auto result = is_newer_version(GetParam(), "1.0.1");
    ASSERT_FALSE(result.ok()) << "accepted \"" << GetParam() << "\"";
    EXPECT_NE(result.message().find(GetParam()), std::string::npos) << result.message();
}

// Post, dev and local forms are refused here although Python's version scheme allows them.
INSTANTIATE_TEST_SUITE_P(Table, Unreadable,
                         ::testing::Values("", "v", "1.", ".1", "1..2", "1.0.x", "1.0-", "1.0rc1x",
                                           "1.0rc1.2", "1.0 beta", "-1.0", "1,0", "1.0.1+local",
                                           "1.0.post1", "1.0.dev1", "1e3", "1.1rc-", "latest"));

// The candidate is readable, so the failure can only come from the second argument.
TEST(VersionOrder, AnUnreadableCurrentVersionFailsToo) {
    EXPECT_FALSE(is_newer_version("1.0.2", "one").ok());
}

}  // namespace
}  // namespace brisane
