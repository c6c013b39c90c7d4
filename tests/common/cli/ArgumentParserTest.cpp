/*
 * Tests the shared argument parser, the sender command-line rules built on it and the version
 * line. Parse builds a parser with one flag under two names and one value option whose handler
 * refuses "bad". Each table row runs with a fresh Seen, so results cannot leak from one row to the
 * next.
 */
#include "common/cli/ArgumentParser.h"
#include "common/cli/SenderCommandLine.h"
#include "common/cli/Version.h"

#include <gtest/gtest.h>

#include <vector>

namespace cli {
namespace {

// What the handlers recorded; the defaults mean an option never fired.
struct Seen {
  bool flag = false;
  std::string value;
};

std::string Parse(std::vector<const char*> args, Seen& seen) {
  ArgumentParser parser;
  parser.AddFlag({"--flag", "-f"}, [&] { seen.flag = true; });
  parser.AddValue({"--value"}, [&](const std::string& v) {
    // A non-empty return is the refusal; the parser puts the option name before it, as the
    // "--value=bad" row expects.
    if (v == "bad") return std::string("'bad' is refused");
    seen.value = v;
    return std::string();
  });
  // Empty on success, otherwise the text of the first fault.
  return parser.Parse(args);
}

TEST(ArgumentParserTest, ValuesComeAfterASpaceOrAnEqualsSign) {
  struct Row {
    std::vector<const char*> args;
    bool flag;
    std::string value;
  };
  // In {"--value", "--", "--"} the first "--" is taken as the value before it can end the options,
  // and the second one then ends them, so the value is "--".
  const Row rows[] = {
      {{"--value", "x"}, false, "x"},
      {{"--value=x"}, false, "x"},
      {{"--value=a=b"}, false, "a=b"},
      {{"--value="}, false, ""},
      {{"--value", "--flag"}, false, "--flag"},  // a value may look like an option
      {{"-f", "--value", "y"}, true, "y"},
      {{"-f", "--"}, true, ""},               // "--" ends the options
      {{"--value", "--", "--"}, false, "--"},  // a value is taken before the end
  };
  for (const Row& row : rows) {
    Seen seen;
    EXPECT_EQ(Parse(row.args, seen), "") << testing::PrintToString(row.args);
    EXPECT_EQ(seen.flag, row.flag);
    EXPECT_EQ(seen.value, row.value);
  }
}

TEST(ArgumentParserTest, TheFirstFaultIsNamed) {
  struct Row {
    std::vector<const char*> args;
    std::string error;
  };
  // The "--value=bad", "--x" row expects the refusal, not the unknown --x, so parsing stops at the
  // first fault; after "--", even "--flag" and "-" count as stray arguments.
  const Row rows[] = {
      {{"--x"}, "unknown option '--x'"},
      {{"--x=1"}, "unknown option '--x'"},
      {{"-x"}, "unknown option '-x'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--value"}, "option '--value' needs a value"},
      {{"--flag=1"}, "option '--flag' takes no value"},
      {{"--value=bad", "--x"}, "--value: 'bad' is refused"},
      {{"--", "--flag"}, "unexpected argument '--flag'"},
      {{"--flag", "--", "-"}, "unexpected argument '-'"},
  };
  for (const Row& row : rows) {
    Seen seen;
    EXPECT_EQ(Parse(row.args, seen), row.error) << testing::PrintToString(row.args);
  }
}

// --follow makes sense for a sender that runs on: the headless mode only.
TEST(SenderCommandLineTest, FollowGoesWithHeadlessOnly) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
    bool follow;
  };
  const Case cases[] = {
      {{"--headless", "--follow"}, "", true},
      {{"--follow", "--headless", "--data-dir", "/d"}, "", true},
      {{"--headless"}, "", false},
      {{"--follow"}, "--follow goes with --headless only", false},
      {{"--follow", "--dump-ts", "x.ts"}, "--follow goes with --headless only", false},
      {{"--follow=1", "--headless"}, "option '--follow' takes no value", false},
  };
  for (const Case& c : cases) {
    // Labels failures with the case's first argument.
    SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
    SenderCommandLine line;
    EXPECT_EQ(ParseSenderCommandLine(c.args, SenderOptionSet{}, line), c.error);
    // line.follow is checked only for command lines that were accepted.
    if (c.error.empty()) {
      EXPECT_EQ(line.follow, c.follow);
    }
  }
}

TEST(ArgumentParserTest, VersionLineNamesProgramPackageAndOwnVersion) {
  // The second argument, when given, follows the fixed part after a comma; without it the line
  // ends at the version.
  EXPECT_EQ(VersionLine("plakor", "window V1.07"), "plakor (headend) 1.1.0, window V1.07");
  EXPECT_EQ(VersionLine("stb-monitor"), "stb-monitor (headend) 1.1.0");
}

}  // namespace
}  // namespace cli
