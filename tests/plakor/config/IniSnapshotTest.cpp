#include "plakor/config/IniSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "plakor/config/CIniFile.h"
#include "tests/support/TempDir.h"

namespace plakor {
namespace {

using testsupport::TempDir;

// A file with the awkward cases of the line rules: empty lines inside a
// section, two sections of one name, blanks around names, keys and values,
// "=" in a value, a header without "]", a last line without a line end.
constexpr std::string_view kTricky =
    "[system]\r\n"
    "\r\n"
    "total_pic=3\r\n"
    "  [ pic-1 ] trailing\r\n"
    " path = a=b.jpg \r\n"
    "text1=\r\n"
    "program_no=1,,3,\r\n"
    "[pic-1]\r\n"
    "path=second.jpg\r\n"
    "[broken\r\n"
    "k=v\r\n"
    "[pic-2]\n"
    "PATH=upper\n"
    "path=lower\n"
    "\n"
    "pos_x=12abc\n"
    "program_no=,5,6";

TEST(IniSnapshotTest, LookupsAgreeWithTheFileReader) {
  TempDir dir;
  const std::string path = dir.File("a.ini");
  testsupport::WriteFile(path, kTricky);
  CIniFile file;
  file.SetFileName(path);
  const IniSnapshot snapshot = IniSnapshot::FromFile(path);
  ASSERT_TRUE(snapshot.Readable());

  const std::vector<std::pair<std::string, std::string>> keys = {
      {"system", "total_pic"}, {"pic-1", "path"},     {"pic-1", "text1"},
      {"pic-1", "program_no"}, {"", "k"},             {"pic-2", "path"},
      {"pic-2", "PATH"},       {"pic-2", "pos_x"},    {"pic-2", "program_no"},
      {"pic-3", "path"},       {"system", "missing"}, {"broken", "k"},
  };
  for (const auto& [section, key] : keys) {
    SCOPED_TRACE(section + "/" + key);
    int fileStatus = 0;
    int snapshotStatus = 0;
    EXPECT_EQ(snapshot.GetString(section, key, snapshotStatus),
              file.GetString(section, key, fileStatus));
    EXPECT_EQ(snapshotStatus, fileStatus);
    EXPECT_EQ(snapshot.GetInt(section, key), file.GetInt(section, key));
    // Walk the value as a list, both ways, to the end.
    int filePosition = 0;
    int snapshotPosition = 0;
    for (int call = 0; call < 10; ++call) {
      EXPECT_EQ(snapshot.GetToken(section, key, ",", snapshotPosition, snapshotStatus),
                file.GetToken(section, key, ",", filePosition, fileStatus));
      EXPECT_EQ(snapshotPosition, filePosition);
      EXPECT_EQ(snapshotStatus, fileStatus);
      if (fileStatus != CIniFile::kOk || filePosition == -1) break;
    }
  }
}

TEST(IniSnapshotTest, OneReadingServesEveryLookup) {
  TempDir dir;
  const std::string path = dir.File("a.ini");
  testsupport::WriteFile(path, "[system]\r\nad_version=1\r\n");
  const IniSnapshot snapshot = IniSnapshot::FromFile(path);
  testsupport::WriteFile(path, "[system]\r\nad_version=2\r\n");  // a save after the reading
  EXPECT_EQ(snapshot.GetInt("system", "ad_version"), 1);

  const IniSnapshot missing = IniSnapshot::FromFile(dir.File("none.ini"));
  EXPECT_FALSE(missing.Readable());
  int status = 0;
  EXPECT_EQ(missing.GetString("system", "ad_version", status), "error1");
  EXPECT_EQ(status, CIniFile::kUnreadable);
  EXPECT_EQ(missing.GetInt("system", "ad_version"), -1);
}

}  // namespace
}  // namespace plakor
