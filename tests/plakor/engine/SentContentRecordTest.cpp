// The fingerprint kept in .plakor.sent: what it covers, and that it stays
// the one older records were written with.
#include "plakor/config/SentContentRecord.h"
#include "plakor/engine/ContentPrint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "plakor/engine/AdSection.h"

namespace plakor {
namespace {

// Ads 1 and 3 of three, sections cut from a fixed pattern, built under `version`.
AdStream SmallStore(std::uint8_t version) {
  AdStream stream;
  stream.settings.adCount = 3;
  stream.settings.version = version;
  stream.ads.resize(3);
  std::array<std::uint8_t, kSectionBufferBytes> buffer{};
  std::vector<std::uint8_t> picture(7'000);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (std::size_t ad : {0u, 2u}) {
    AdSlot& slot = stream.ads[ad];
    slot.loaded = true;
    slot.attributes.text1 = "one";
    slot.attributes.channelPositions = {1, 2};
    const int sections = ad == 0 ? 3 : 1;
    slot.sections = std::make_shared<AdSections>(AdSectionsOrigin{
        .adIndex = static_cast<int>(ad), .adCount = 3, .attributes = slot.attributes});
    for (int k = 0; k < sections; ++k) {
      const auto chunk = std::span<const std::uint8_t>(picture).subspan(
          static_cast<std::size_t>(k) * kChunkBytes, std::min<std::size_t>(kChunkBytes, picture.size() - k * kChunkBytes));
      const std::size_t n = BuildAdSection(slot.attributes, {3, version}, static_cast<int>(ad), k, sections - 1,
                                           chunk, buffer);
      slot.sections->Append(std::span<const std::uint8_t>(buffer).first(n));
    }
  }
  return stream;
}

// Prints written by earlier builds, which read each section's CRC from its
// bytes: a record kept across an upgrade still says "same content".
TEST(SentContentRecordTest, ThePrintUnderAnyVersionIsTheOneOlderRecordsHoldAndReadsNoSection) {
  const struct {
    std::uint8_t version;
    std::uint64_t print;
  } rows[] = {{0, 0xc8feb245a2d63fabull}, {5, 0x3299cae90a6080f6ull}, {31, 0xb8056b69d01649c1ull}};
  const AdStream builtUnder5 = SmallStore(5);
  const std::vector<std::uint8_t> bytesBefore(builtUnder5.ads[0].Section(1).begin(), builtUnder5.ads[0].Section(1).end());
  for (const auto& row : rows) {
    SCOPED_TRACE("version " + std::to_string(row.version));
    EXPECT_EQ(ContentPrint(SmallStore(row.version)), row.print);
    EXPECT_EQ(ContentPrint(builtUnder5, row.version), row.print) << "another version without a restamp";
  }
  const auto after = builtUnder5.ads[0].Section(1);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), bytesBefore.begin(), bytesBefore.end()));
  AdStream changed = SmallStore(5);
  changed.ads[1] = changed.ads[2];  // an ad more, its sections the same
  EXPECT_NE(ContentPrint(changed), ContentPrint(builtUnder5));
}

}  // namespace
}  // namespace plakor
