/*
 * Tests parse_semantic_version, to_string and the comparison operators on the strict
 * semantic-version form. That form has three numeric parts without leading zeros, optional
 * dot-separated pre-release identifiers after "-", and optional build metadata after "+". Valid
 * texts must print back unchanged, and an ascending table fixes precedence. Here build metadata
 * takes part in both ordering and equality.
 */
#include "selfupdate/semantic_version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

TEST(SemanticVersion, ParsesAndPrintsTheStrictForm) {
  for (const std::string text :
       {"0.2.1", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x-y-z.--", "1.0.0+20130313144700",
        "1.0.0-beta+exp.sha.5114f85", "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "18446744073709551615.0.0"}) {
    const auto version = parse_semantic_version(text);
    ASSERT_TRUE(version.has_value()) << text;
    EXPECT_EQ(to_string(*version), text);
  }
}

TEST(SemanticVersion, RefusesWhatIsNotOne) {
  // Refused: a missing or extra part, an empty part, or a leading zero in a numeric part or
  // numeric pre-release identifier. Also refused: an empty identifier, characters other than
  // letters, digits and "-", surrounding spaces, a sign or "v" prefix, and a major part one past
  // the 64-bit maximum.
  for (const std::string text : {"",        "1",        "1.2",        "1.2.3.4",    "1..3",
                                 "01.2.3",  "1.02.3",   "1.2.03",     "v1.2.3",     "1.2.3-",
                                 "1.2.3+",  "1.2.3-01", "1.2.3-a..b", "1.2.3-rc_1", "1.2.3+b_1",
                                 " 1.2.3",  "1.2.3 ",   "-1.2.3",     "1.2.x",      "18446744073709551616.0.0",
                                 "1.2.3-+b"}) {
    EXPECT_FALSE(parse_semantic_version(text).has_value()) << text;
  }
}

TEST(SemanticVersion, LeadingZerosAreAllowedInBuildMetadataOnly) {
  EXPECT_TRUE(parse_semantic_version("1.2.3+007").has_value());
  // The same "007" is valid after "+" but not as a pre-release identifier.
  EXPECT_FALSE(parse_semantic_version("1.2.3-007").has_value());
}

// Each version is below the next one.
TEST(SemanticVersion, PrecedenceInAscendingOrder) {
  // Numeric identifiers compare as numbers (beta.2 < beta.11), and a shorter identifier list ranks
  // lower when the rest match (alpha < alpha.1). Numeric ranks below alphanumeric (alpha.1 <
  // alpha.beta), and a pre-release ranks below its release. Build metadata ranks above the bare
  // version and follows the same rules (+2 < +10 < +a < +a.1).
  const std::vector<std::string> ascending = {"0.2.0",
                                              "0.2.1-alpha",
                                              "0.2.1-alpha.1",
                                              "0.2.1-alpha.beta",
                                              "0.2.1-beta",
                                              "0.2.1-beta.2",
                                              "0.2.1-beta.11",
                                              "0.2.1-rc.1",
                                              "0.2.1",
                                              "0.2.1+2",
                                              "0.2.1+10",
                                              "0.2.1+a",
                                              "0.2.1+a.1",
                                              "0.2.2-beta",
                                              "0.2.2",
                                              "0.2.10",
                                              "0.10.0",
                                              "1.0.0",
                                              "2.0.0",
                                              "10.0.0",
                                              "18446744073709551615.0.0"};
  // Compares each adjacent pair with both < and >, so each operator is checked on its own.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto lower = parse_semantic_version(ascending[i]);
    const auto higher = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*higher, *lower) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(SemanticVersion, EqualOnlyWhenEveryPartIsEqual) {
  EXPECT_EQ(*parse_semantic_version("1.2.3-rc.1+b.7"), *parse_semantic_version("1.2.3-rc.1+b.7"));
  // Metadata that differs only in leading zeros is still unequal, by == and by <=> alike.
  EXPECT_NE(*parse_semantic_version("1.2.3+007"), *parse_semantic_version("1.2.3+7"));
  EXPECT_TRUE((*parse_semantic_version("1.2.3+007") <=> *parse_semantic_version("1.2.3+7")) != 0);
}

}  // namespace
}  // namespace tidewell
