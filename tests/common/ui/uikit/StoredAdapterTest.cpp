#include "common/ui/uikit/StoredAdapter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace uikit {
namespace {

// Each program keeps its own value, in the file and under the key its
// operators' settings already hold it.
TEST(StoredAdapterTest, EachProgramKeepsItsOwnValueWhereItsSettingsAlwaysHeldIt) {
  testsupport::TempDir home("uikit-settings");
  testsupport::ScopedEnvironment environment({{"XDG_CONFIG_HOME", home.Path().c_str()}});
  const StoredAdapter plakor("Kestrion", "Plakor");
  const StoredAdapter tidewell("Kestrion", "IPTV");
  EXPECT_EQ(plakor.ReadAdapterSetting(), std::nullopt);

  ASSERT_TRUE(plakor.StoreAdapterSetting("10.1.2.3"));
  ASSERT_TRUE(tidewell.StoreAdapterSetting("Default"));
  EXPECT_EQ(plakor.ReadAdapterSetting(), "10.1.2.3");
  EXPECT_EQ(tidewell.ReadAdapterSetting(), "Default");
  EXPECT_NE(testsupport::ReadFile(home.File("Kestrion/Plakor.conf")).find("eth=10.1.2.3"),
            std::string::npos);
  EXPECT_NE(testsupport::ReadFile(home.File("Kestrion/IPTV.conf")).find("eth=Default"),
            std::string::npos);

  // The reader's buffer: 127 bytes and the zero fit, 128 do not.
  ASSERT_TRUE(tidewell.StoreAdapterSetting(std::string(127, '1')));
  EXPECT_EQ(tidewell.ReadAdapterSetting(), std::string(127, '1'));
  ASSERT_TRUE(tidewell.StoreAdapterSetting(std::string(128, '1')));
  EXPECT_EQ(tidewell.ReadAdapterSetting(), std::nullopt);
  EXPECT_EQ(plakor.ReadAdapterSetting(), "10.1.2.3");
}

}  // namespace
}  // namespace uikit
