/*
 * Tests how the data folder is chosen from a set of facts: an explicit folder, the executable's
 * folder and whether it is writable or is the install bin folder, XDG_DATA_HOME and HOME. A table
 * of cases built with Facts goes through ChooseDataDirectory, and each row checks both the path
 * and the source. A second test shows that the program name names the per-user folder. A third
 * runs the real description and resolution on this test binary, which sits in its build tree.
 */
#include "platform/DataDirectory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ExecutableDirectory.h"

namespace {

using platform::ChooseDataDirectory;
using platform::DataDirectoryFacts;
using platform::DataDirectorySource;

// One row of the table: a label for SCOPED_TRACE, the input facts, and the expected path and
// source.
struct Case {
  const char* what;
  DataDirectoryFacts facts;
  const char* path;
  DataDirectorySource source;
};

// Fixes the program at plakor and the install bin folder at /usr/local/bin, so the rows differ
// only in the arguments; xdg defaults to empty and home to /home/op.
DataDirectoryFacts Facts(std::string_view explicitDir, std::string_view exeDir, bool writable,
                         std::string_view xdg = "", std::string_view home = "/home/op") {
  DataDirectoryFacts facts;
  facts.program = "plakor";
  facts.explicitDir = explicitDir;
  facts.executableDir = exeDir;
  facts.executableDirWritable = writable;
  facts.installBinDir = "/usr/local/bin";
  facts.xdgDataHome = xdg;
  facts.home = home;
  return facts;
}

TEST(DataDirectoryTest, ChoosesByInstallStateAndEnvironment) {
  using enum DataDirectorySource;
  // For example, the trailing-slash row passes /usr/local//bin/, which has to match
  // /usr/local/bin, so it counts as installed and gives /home/op/.local/share/plakor. A relative
  // XDG_DATA_HOME falls back to HOME. The last row keeps the executable's folder because neither
  // HOME nor XDG_DATA_HOME gives a per-user place.
  const Case cases[] = {
      {"build tree keeps the executable's folder", Facts("", "/src/build/plakor/app", true),
       "/src/build/plakor/app", kExecutableFolder},
      {"--data-dir wins in a build tree", Facts("data", "/src/build", true), "data", kExplicit},
      {"--data-dir wins when installed", Facts("/var/lib/plakor", "/usr/bin", false),
       "/var/lib/plakor", kExplicit},
      {"unwritable folder counts as installed", Facts("", "/usr/bin", false),
       "/home/op/.local/share/plakor", kPerUser},
      {"install folder counts as installed even for root", Facts("", "/usr/local/bin", true),
       "/home/op/.local/share/plakor", kPerUser},
      {"install folder spelled with a trailing slash", Facts("", "/usr/local//bin/", true),
       "/home/op/.local/share/plakor", kPerUser},
      {"XDG_DATA_HOME replaces ~/.local/share", Facts("", "/usr/bin", false, "/data/op"),
       "/data/op/plakor", kPerUser},
      {"a relative XDG_DATA_HOME is ignored", Facts("", "/usr/bin", false, "rel/data"),
       "/home/op/.local/share/plakor", kPerUser},
      {"HOME with a trailing slash", Facts("", "/usr/bin", false, "", "/home/op/"),
       "/home/op/.local/share/plakor", kPerUser},
      {"unknown executable folder counts as installed", Facts("", "", false),
       "/home/op/.local/share/plakor", kPerUser},
      {"no HOME and no XDG_DATA_HOME: the executable's folder stays", Facts("", "/usr/bin", false, "", ""),
       "/usr/bin", kExecutableFolder},
  };
  for (const Case& c : cases) {
    // Labels any failure below with the row's description, because every row checks the same two
    // expectations.
    SCOPED_TRACE(c.what);
    const auto choice = ChooseDataDirectory(c.facts);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
  }
}

TEST(DataDirectoryTest, ProgramNamesThePerUserFolder) {
  // With XDG_DATA_HOME at /x, the per-user folder is /x followed by the program name, so renaming
  // the program to tidewell gives /x/tidewell.
  DataDirectoryFacts facts = Facts("", "/usr/bin", false, "/x");
  facts.program = "tidewell";
  EXPECT_EQ(ChooseDataDirectory(facts).path, "/x/tidewell");
}

// This test binary runs from the build tree, as a developer's program does.
TEST(DataDirectoryTest, ProgramInItsBuildTreeKeepsItsOwnFolder) {
  const auto choice = platform::DescribeDataDirectory("plakor", "");
  EXPECT_EQ(choice.source, DataDirectorySource::kExecutableFolder);
  EXPECT_EQ(choice.path, platform::ExecutableDirectory());
  // Notes go to an anonymous temporary file; its position afterwards shows whether resolution
  // wrote anything.
  std::FILE* notes = std::tmpfile();
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(platform::ResolveDataDirectory("plakor", "", notes), platform::ExecutableDirectory());
  // An explicit folder comes back as given even when it does not exist, and the ftell check
  // expects no note for it.
  EXPECT_EQ(platform::ResolveDataDirectory("plakor", "/no/such/dir", notes), "/no/such/dir");
  EXPECT_EQ(std::ftell(notes), 0) << "nothing created, nothing to note";
  std::fclose(notes);
}

}  // namespace
