#pragma once

// A monitored stream to show the HTML report with: two ads with pictures,
// a channel table, a version change, a few seconds of receive times and a
// fault. Used by the report test and its screenshot.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/BmpBuilder.h"

namespace stbmon::test {

// A 24-bit bottom-up BMP of w x h pixels in horizontal bands of colour.
inline Bytes BandedBmp(int w, int h, std::uint32_t top, std::uint32_t bottom) {
  const int row = testsupport::Bmp24RowBytes(w);
  Bytes b = testsupport::BmpWithInfoHeader(w, h, 24, 0, static_cast<std::size_t>(row * h));
  for (int y = 0; y < h; ++y) {
    const std::uint32_t c = y < h / 2 ? bottom : top;  // bottom-up rows
    for (int x = 0; x < w; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
      const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      const std::uint32_t p = border ? 0xFFFFFF : c;
      b[at] = static_cast<std::uint8_t>(p);
      b[at + 1] = static_cast<std::uint8_t>(p >> 8);
      b[at + 2] = static_cast<std::uint8_t>(p >> 16);
    }
  }
  return b;
}

inline Bytes AdAttributesFor(std::uint16_t adType, std::uint16_t x, std::uint16_t y, int w, int h,
                             const std::string& text1, std::vector<std::uint16_t> channels, bool first) {
  Bytes a;
  if (first) PutElement(a, 0xB1, Bytes{0x00, 0x02});
  PutElement(a, 0xB2, Bytes{0x00, 0x02});
  PutElement(a, 0xA1, Bytes{0x00, 0x02});  // BMP
  Bytes list;
  for (auto c : channels) Put16(list, c);
  PutElement(a, 0xA2, list);
  Bytes pos;
  Put16(pos, x);
  Put16(pos, y);
  PutElement(a, 0xA3, pos);
  PutElement(a, 0xA4, Bytes{0x00, static_cast<std::uint8_t>(adType)});
  PutElement(a, 0xA5, Bytes(text1.begin(), text1.end()));
  PutElement(a, 0xA7, Bytes{0x00, 0x00, 0x00, 0x0A});
  Bytes size;
  Put16(size, static_cast<std::uint32_t>(w));
  Put16(size, static_cast<std::uint32_t>(h));
  PutElement(a, 0xA8, size);
  return a;
}

inline std::vector<Bytes> AdSections(std::uint8_t id, std::uint8_t version, const Bytes& picture,
                                     const Bytes& attributes) {
  constexpr std::size_t kChunk = 3072;
  const std::size_t count = (picture.size() + kChunk - 1) / kChunk;
  std::vector<Bytes> sections;
  for (std::size_t k = 0; k < count; ++k) {
    const auto chunk = std::span<const std::uint8_t>(picture).subspan(k * kChunk, std::min(kChunk, picture.size() - k * kChunk));
    sections.push_back(AdSection(id, version, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(count - 1),
                                 k == 0 ? std::span<const std::uint8_t>(attributes) : std::span<const std::uint8_t>(),
                                 chunk, 1));
  }
  return sections;
}

enum class DemoDamage {
  kOneBadCrc,     // one datagram damaged
  kNone,          // a clean capture
  kSecondSender,  // a second sender on the ad PID from the third second on
};

// Where the demo's receive times begin: 2027-01-15 08:00:00 UTC.
inline constexpr std::int64_t kDemoStartNs = 1'800'000'000'000'000'000;
inline constexpr DatagramSource kDemoSender{0xC0A80114, 40001};   // 192.168.1.20:40001
inline constexpr DatagramSource kDemoIntruder{0xC0A80163, 50123}; // 192.168.1.99:50123

// Feeds the demo stream: eight seconds at about 40 KB/s, the second ad's
// text edited (version 1 -> 2) after four seconds, and the damage asked for.
inline void FeedDemo(StreamMonitor& monitor, DemoDamage damage = DemoDamage::kOneBadCrc) {
  const std::string text2 = "\xB9\xE3\xB8\xE6";  // GBK: 广告
  const Bytes pic1 = BandedBmp(160, 90, 0x1E88E5, 0xFDD835);
  const Bytes pic2 = BandedBmp(120, 120, 0x43A047, 0xE53935);
  ts::ContinuityCounter adCounter;
  ts::ContinuityCounter channelCounter;
  ts::ContinuityCounter intruderCounter;
  const auto intruderDatagrams =
      Datagrams(Packets(AdSections(0, 9, BandedBmp(80, 40, 0x000000, 0xFFFFFF),
                                   AdAttributesFor(2, 0, 0, 80, 40, "other", {}, true)),
                        3, intruderCounter, 1));
  std::size_t intruderNext = 0;
  monitor.Joined(kDemoStartNs);
  std::int64_t now = 0;  // since the start
  constexpr std::int64_t kStep = 14'000'000;  // 14 ms a datagram: about 40 KB/s as sent
  const auto feed = [&monitor, &now](const Bytes& d, const DatagramSource& from) {
    monitor.FeedDatagram(d, (kDemoStartNs + now) / 1'000'000, kDemoStartNs + now, from);
  };
  int datagram = 0;
  for (int pass = 0; now < 8'000'000'000; ++pass) {
    const std::uint8_t version = now < 4'000'000'000 ? 1 : 2;
    std::vector<Bytes> sections = AdSections(0, version, pic1, AdAttributesFor(2, 100, 60, 160 * 4, 90 * 4, "Welcome", {}, true));
    const auto second = AdSections(1, version, pic2,
                                   AdAttributesFor(0, 900, 300, 120 * 2, 120 * 2,
                                                   version == 1 ? text2 : text2 + " 2", {0, 2}, false));
    sections.insert(sections.end(), second.begin(), second.end());
    for (const Bytes& d : Datagrams(Packets(sections, 3, adCounter, 3))) {
      Bytes copy = d;
      if (++datagram == 200 && damage == DemoDamage::kOneBadCrc) copy[100] ^= 0xFF;  // one bad CRC
      feed(copy, kDemoSender);
      now += kStep;
      if (damage == DemoDamage::kSecondSender && now > 3'000'000'000 && datagram % 10 == 0) {
        feed(intruderDatagrams[intruderNext++ % intruderDatagrams.size()], kDemoIntruder);
      }
      if (datagram % 70 == 0) {
        const Bytes channels = GoldenChannelSection();
        for (const Bytes& c : Datagrams(Packets({channels}, 0x0010, channelCounter), 1)) feed(c, kDemoSender);
      }
    }
  }
  monitor.AdvanceTo((kDemoStartNs + now) / 1'000'000);
}

}  // namespace stbmon::test
