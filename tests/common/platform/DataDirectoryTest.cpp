/*
 * Checks how the data folder is chosen. ChooseDataDirectory works only from the DataDirectoryFacts
 * it is given, and the rows fix its order. An explicit folder wins. Next comes the executable's
 * folder when it is writable and not the install bin folder. Then comes a service state folder,
 * then a per-user folder under an absolute XDG_DATA_HOME or HOME's .local/share. If there is no
 * home at all, the executable's folder is used. DescribeDataDirectory and ResolveDataDirectory
 * apply the same choice to this process's real facts.
 */
#include "common/platform/DataDirectory.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform/ExecutableDirectory.h"

namespace {

using platform::ChooseDataDirectory;
using platform::DataDirectoryFacts;
using platform::DataDirectorySource;

struct Case {
  const char* what;
  DataDirectoryFacts facts;
  const char* path;
  DataDirectorySource source;
};

// The program name and the install bin folder are fixed, so each row varies only the explicit
// folder, the executable's folder, its writability, XDG_DATA_HOME and HOME.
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
  // The executable's folder counts as installed when it cannot be written, is unknown, or names
  // the install bin folder, even spelled with extra or trailing slashes. A relative XDG_DATA_HOME
  // is ignored in favour of HOME.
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
    SCOPED_TRACE(c.what);
    const auto choice = ChooseDataDirectory(c.facts);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
  }
}

// The executable's folder is writable only when it is /src/build, so every other row counts as
// installed.
DataDirectoryFacts Service(std::string_view home, std::string_view stateDirectory = "",
                           std::string_view exeDir = "/usr/bin", std::string_view xdg = "") {
  DataDirectoryFacts facts = Facts("", exeDir, exeDir == "/src/build", xdg, home);
  facts.stateDirectory = stateDirectory;
  return facts;
}

// A service user (the package makes plakor with the home /var/lib/plakor)
// or a unit with StateDirectory= keeps the data in the state folder itself:
// `runuser -u plakor -- plakor --dump-ts x` reads /var/lib/plakor.
TEST(DataDirectoryTest, AServiceKeepsItsDataInItsStateFolder) {
  using enum DataDirectorySource;
  // A service home counts only when it is exactly /var/lib followed by the program name, ignoring
  // a trailing slash, and it beats XDG_DATA_HOME. STATE_DIRECTORY beats that home. From a
  // colon-separated list the entry named after the program wins, otherwise the first absolute one,
  // with empty entries skipped. An explicit folder and a build tree still come first.
  const Case cases[] = {
      {"service user: the home /var/lib/plakor", Service("/var/lib/plakor"), "/var/lib/plakor",
       kServiceState},
      {"service user's home spelled with a trailing slash", Service("/var/lib/plakor/"),
       "/var/lib/plakor", kServiceState},
      {"service user even with an XDG_DATA_HOME", Service("/var/lib/plakor", "", "/usr/bin", "/x"),
       "/var/lib/plakor", kServiceState},
      {"another program's service home is an ordinary home", Service("/var/lib/tidewell"),
       "/var/lib/tidewell/.local/share/plakor", kPerUser},
      {"a home elsewhere under /var/lib is an ordinary home", Service("/var/lib/plakor-old"),
       "/var/lib/plakor-old/.local/share/plakor", kPerUser},
      {"systemd's STATE_DIRECTORY", Service("/home/op", "/var/lib/plakor"), "/var/lib/plakor",
       kServiceState},
      {"STATE_DIRECTORY wins over the service home", Service("/var/lib/plakor", "/srv/ads/plakor"),
       "/srv/ads/plakor", kServiceState},
      {"of several state folders the program's", Service("/home/op", "/var/lib/shared:/var/lib/plakor"),
       "/var/lib/plakor", kServiceState},
      {"of several state folders, none the program's: the first",
       Service("/home/op", "/var/lib/a:/var/lib/b"), "/var/lib/a", kServiceState},
      {"a relative STATE_DIRECTORY is ignored", Service("/home/op", "plakor"),
       "/home/op/.local/share/plakor", kPerUser},
      {"an empty entry is skipped", Service("/home/op", ":/var/lib/plakor"), "/var/lib/plakor",
       kServiceState},
      {"--data-dir still wins", [] {
         // Puts an explicit folder on top of facts that would otherwise choose the service state
         // folder.
         DataDirectoryFacts f = Service("/var/lib/plakor", "/var/lib/plakor");
         f.explicitDir = "/data";
         return f;
       }(),
       "/data", kExplicit},
      {"a build tree keeps its folder", Service("/var/lib/plakor", "/var/lib/plakor", "/src/build"),
       "/src/build", kExecutableFolder},
      {"root keeps the per-user folder", Service("/root"), "/root/.local/share/plakor", kPerUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto choice = ChooseDataDirectory(c.facts);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
  }
}

TEST(DataDirectoryTest, ProgramNamesThePerUserFolder) {
  // With an absolute XDG_DATA_HOME of /x, the per-user folder is /x followed by the program name.
  DataDirectoryFacts facts = Facts("", "/usr/bin", false, "/x");
  facts.program = "tidewell";
  EXPECT_EQ(ChooseDataDirectory(facts).path, "/x/tidewell");
}

// This test binary runs from the build tree, as a developer's program does.
TEST(DataDirectoryTest, ProgramInItsBuildTreeKeepsItsOwnFolder) {
  // These are the real facts of this process: the test binary lies in a writable build folder, so
  // its own folder is chosen.
  const auto choice = platform::DescribeDataDirectory("plakor", "");
  EXPECT_EQ(choice.source, DataDirectorySource::kExecutableFolder);
  EXPECT_EQ(choice.path, platform::ExecutableDirectory());
  std::FILE* notes = std::tmpfile();
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(platform::ResolveDataDirectory("plakor", "", notes), platform::ExecutableDirectory());
  // An explicit folder is returned as given, even though it does not exist.
  EXPECT_EQ(platform::ResolveDataDirectory("plakor", "/no/such/dir", notes), "/no/such/dir");
  // Neither call created a folder, so nothing was written to the notes stream and its position is
  // still 0.
  EXPECT_EQ(std::ftell(notes), 0) << "nothing created, nothing to note";
  std::fclose(notes);
}

}  // namespace
