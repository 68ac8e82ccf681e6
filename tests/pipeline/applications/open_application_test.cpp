// Scoring and choosing installed applications by a spoken name, and the
// answers of open_application_by_name against the fake catalog.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/applications/open_application.h"
#include "platform/fake/fake_application_catalog.h"

namespace talvero::pipeline {
namespace {

using platform::InstalledApplication;

// Gives each name an id from its place in the list, so entries with identical names remain
// distinct.
std::vector<InstalledApplication> entries(std::vector<std::string> names) {
  std::vector<InstalledApplication> list;
  for (std::size_t index = 0; index < names.size(); ++index) {
    list.push_back({names[index], "entry-" + std::to_string(index)});
  }
  return list;
}

TEST(NormalizeAppName, KeepsLowerCaseAsciiLettersAndDigits) {
  EXPECT_EQ(normalize_app_name("System Settings"), "systemsettings");
  EXPECT_EQ(normalize_app_name("Photoshop 2024!"), "photoshop2024");
  // Accented letters are dropped, not reduced to their base letter: both the e-acute and the
  // U-umlaut vanish.
  EXPECT_EQ(normalize_app_name("Caf\u00E9 \u00DCber"), "cafber");
  // The Kelvin sign lower-cases to an ASCII k.
  EXPECT_EQ(normalize_app_name("\u212Aate"), "kate");
  // A name without ASCII letters or digits becomes empty, which callers must handle as matching
  // nothing.
  EXPECT_EQ(normalize_app_name("?!. \u041F\u0440\u0438"), "");
}

TEST(ScoreAppCandidate, EachRuleAndItsBounds) {
  struct Case {
    const char* query;  // already normalised
    const char* candidate;
    std::optional<int> score;
  };
  // Must outlive the table, whose last row holds a raw pointer into it.
  const std::string long_name(9000, 'a');
  // A prefix scores 8000, a name containing the query 7000 and a name contained in the query 6000,
  // each less the difference in length: "safaritechnologypreview" has 23 characters against 6, so
  // 8000 - 17. Near misses of equal length score 5000 less 100 per edit. For "abc" and "abd" the
  // edit ratio alone would pass, 3 x 1 <= 3, so the minimum length of 4 is a rule of its own.
  const Case cases[] = {
      {"safari", "Safari", 10000},
      {"systemsettings", "System Settings", 10000},
      {"safari", "Safari Technology Preview", 7983},  // prefix: 8000 - 17
      {"code", "Xcode", 6999},                        // contains
      {"code", "Visual Studio Code", 6988},
      {"photoshop2024", "Photoshop", 5996},           // contained in the query
      {"safary", "Safari", 4900},                     // one edit
      {"firefux", "Firefox", 4900},
      {"abcdef", "abxyef", 4800},                     // two edits, 3 x 2 <= 6
      {"abcdef", "axyzef", std::nullopt},             // three edits, 3 x 3 > 6
      {"qtcreatorx", "Qt", std::nullopt},             // too short to be contained
      {"abc", "abd", std::nullopt},                   // both shorter than 4
      {"abcd", "abcx", 4900},                         // the shortest length that may differ
      {"anything", "!!!", std::nullopt},              // nothing left of the name
      {"a", long_name.c_str(), 0},                    // a prefix far too long stays at 0
  };
  for (const auto& c : cases) {
    const auto scored = score_app_candidate(c.query, c.candidate);
    ASSERT_EQ(scored.has_value(), c.score.has_value()) << c.query << " / " << std::string(c.candidate).substr(0, 20);
    if (!scored) continue;
    EXPECT_EQ(scored->score, *c.score) << c.query << " / " << std::string(c.candidate).substr(0, 20);
    // The length is that of the normalised name, without spaces or punctuation; it settles ties
    // between equal scores.
    EXPECT_EQ(scored->length, normalize_app_name(c.candidate).size());
  }
}

TEST(ChooseApplication, HighestScoreThenShorterThenBytewiseFirstThenLast) {
  struct Case {
    const char* query;
    std::vector<std::string> names;
    std::optional<std::size_t> chosen;
  };
  // Both held at score 0; the shorter wins although the longer sorts first.
  const std::string shorter = "a" + std::string(8500, 'z');
  // Both scores would fall below zero, 8000 - 8500 and 8000 - 9000, and are held at 0, so the
  // extra length no longer shows in the score and the tie-break has to decide.
  const std::string longer = "a" + std::string(9000, 'b');
  // The expected value is an index into the names. "Xterm" and "Aterm" both score 7000 - 1 with
  // length 5, so the order of their bytes decides; upper case sorts before lower case, which puts
  // "Files" ahead of "files".
  const Case cases[] = {
      {"safari", {"Safari Technology Preview", "Safari"}, 1},
      {"code", {"Visual Studio Code", "Xcode"}, 1},
      {"a", {longer, shorter}, 1},
      // Equal scores and lengths: the bytewise-first name.
      {"term", {"Xterm", "Aterm"}, 1},
      {"files", {"files", "Files"}, 1},
      // Identical names: the one listed last.
      {"files", {"Files", "Files", "Files"}, 2},
      {"zzzz", {"Safari", "Mail"}, std::nullopt},
      {"mail", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_application(c.query, entries(c.names)), c.chosen) << c.query;
  }
}

// Shares one fake catalog between the test and the context, so a test can set the entries up and
// afterwards read what was launched.
class OpenApplicationByName : public ::testing::Test {
 protected:
  OpenApplicationByName() { context.applications = catalog; }

  std::shared_ptr<platform::fake::FakeApplicationCatalog> catalog =
      std::make_shared<platform::fake::FakeApplicationCatalog>();
  PipelineContext context;
};

TEST_F(OpenApplicationByName, LaunchesTheBestMatchAndAnswersItsName) {
  catalog->set_entries({{"Calculator", "/apps/calc.desktop"}, {"Calendar", "/apps/cal.desktop"}});
  // After trimming, "calculater" is one edit from "calculator". "Calendar" is five edits away, and
  // 3 x 5 exceeds either length, so it is no candidate.
  auto opened = open_application_by_name(context, "  calculater \n");
  ASSERT_TRUE(opened) << opened.error();
  // The answer is the catalog's spelling, not the spoken one, while the launch goes by the entry's
  // id.
  EXPECT_EQ(opened.value(), "Calculator");
  ASSERT_EQ(catalog->launches().size(), 1u);
  EXPECT_EQ(catalog->launches()[0].id, "/apps/calc.desktop");
}

TEST_F(OpenApplicationByName, ErrorTexts) {
  catalog->set_entries({{"Calculator", "/apps/calc.desktop"}});
  struct Case {
    const char* name;
    const char* error;
  };
  // Only a name that is blank after trimming counts as not provided. "?!" and the Cyrillic word
  // normalise to nothing but still have text, so they are reported as not found, quoted as spoken
  // without the outer spaces.
  const Case cases[] = {
      {" \t ", "No application name was provided."},
      {"  Xyz  ", "Could not find an installed app named \"Xyz\"."},
      {" ?! ", "Could not find an installed app named \"?!\"."},
      {"\u041A\u0430\u043B\u044C\u043A", "Could not find an installed app named \"\u041A\u0430\u043B\u044C\u043A\"."},
  };
  for (const auto& c : cases) {
    auto opened = open_application_by_name(context, c.name);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), c.error);
  }
  catalog->fail_launches("Failed to execute child process \u201Ccalc\u201D (No such file or directory)");
  auto opened = open_application_by_name(context, "calculator");
  ASSERT_FALSE(opened);
  // The launch error names the matched entry, "Calculator", although the request was in lower
  // case.
  EXPECT_EQ(opened.error(),
            "Failed to open Calculator: Failed to execute child process \u201Ccalc\u201D (No such file or directory)");
  EXPECT_TRUE(catalog->launches().empty());
}

TEST_F(OpenApplicationByName, WithoutACatalogNothingIsFound) {
  // A null catalog is a permitted state and gives the same text as a search without a match.
  context.applications = nullptr;
  auto opened = open_application_by_name(context, "Calculator");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Could not find an installed app named \"Calculator\".");
}

}  // namespace
}  // namespace talvero::pipeline
