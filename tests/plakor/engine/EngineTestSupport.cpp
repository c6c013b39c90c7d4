/*
 * Builds the files and byte streams the engine tests share and turns captured output back into TS
 * packets and sections. WriteFile and ReadFile wrap the shared test-file helpers, and IniText,
 * MakeBmp and Noise produce catalogue text and picture bytes with a fixed content.
 * WriteStandardCatalogue uses all of them to lay out a data folder. PacketsOf cuts a byte stream
 * into 188-byte packets and reads each header, and SectionsOf joins such packets again and hands
 * the stream to the shared section parser.
 */
#include "tests/plakor/engine/EngineTestSupport.h"

#include <sys/stat.h>

#include <algorithm>

#include "tests/support/TestFiles.h"
#include "tests/support/TsSections.h"
#include "common/ts/Section.h"
#include "tests/support/BmpBuilder.h"

namespace plakor::test {

void WriteFile(const std::string& path, std::string_view bytes) {
  testsupport::WriteFile(path, bytes);
}

void WriteFile(const std::string& path, const Bytes& bytes) { testsupport::WriteFile(path, bytes); }

// The file's characters are copied byte for byte into the vector.
Bytes ReadFile(const std::string& path) {
  const std::string bytes = testsupport::ReadFile(path);
  return Bytes(bytes.begin(), bytes.end());
}

// Every line, the last included, ends with CR LF, so more text appended later starts on a line of
// its own; an empty list gives empty text.
std::string IniText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

Bytes MakeBmp(int width, int height) {
  const auto imageBytes = static_cast<std::uint32_t>(testsupport::Bmp24RowBytes(width) * height);
  Bytes b = testsupport::BmpWithInfoHeader(width, height, 24, 0, imageBytes, imageBytes);
  // Each pixel byte after the header is its file offset times 31, kept to 8 bits, so the picture
  // is not one flat colour and is the same on each call with the same size.
  for (std::size_t i = testsupport::kBmpHeaderBytes; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31);
  return b;
}

Bytes Noise(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  std::uint32_t x = seed;
  for (auto& v : b) {
    // The 32-bit state wraps on overflow, and each byte takes bits 16 to 23 of it, so the same
    // seed always gives the same bytes.
    x = x * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(x >> 16);
  }
  // No image signature, and not even the loose TGA header test passes.
  for (std::size_t i = 0; i < 3 && i < b.size(); ++i) b[i] = i == 0 ? 0x00 : 0x77;
  return b;
}

std::vector<TsPacket> PacketsOf(const Bytes& stream) {
  std::vector<TsPacket> packets;
  // A trailing piece shorter than 188 bytes is dropped, and the sync byte is not checked.
  for (std::size_t at = 0; at + 188 <= stream.size(); at += 188) {
    TsPacket p;
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), 188, p.bytes.begin());
    // For example, bytes 1 and 2 of 0x40 and 0x03 give start true and PID 3: the PID is the low 5
    // bits of byte 1 followed by all of byte 2.
    p.start = (p.bytes[1] & 0x40) != 0;
    p.pid = static_cast<std::uint16_t>(((p.bytes[1] & 0x1F) << 8) | p.bytes[2]);
    p.counter = p.bytes[3] & 0x0F;
    packets.push_back(p);
  }
  return packets;
}

std::vector<TsPacket> PacketsOf(const std::vector<Bytes>& datagrams) {
  Bytes all;
  // Datagrams are joined end to end first, so only the total length matters to the cut, not where
  // each datagram ended.
  for (const Bytes& d : datagrams) all.insert(all.end(), d.begin(), d.end());
  return PacketsOf(all);
}

std::vector<ReceivedSection> SectionsOf(const std::vector<TsPacket>& packets) {
  Bytes stream;
  for (const TsPacket& p : packets) stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
  std::vector<ReceivedSection> sections;
  // The packets go back in their given order, so firstPacket still indexes the caller's list.
  for (auto& s : testsupport::SectionsOf(stream)) {
    sections.push_back(ReceivedSection{std::move(s.bytes), s.firstPacket, s.packetCount});
  }
  return sections;
}

void WriteStandardCatalogue(const testsupport::TempDir& dir, const std::vector<std::string>& systemExtra) {
  WriteFile(dir.File("a1.bmp"), MakeBmp(10, 7));
  // Made read-only below; the chmod result is not checked.
  WriteFile(dir.File("ro.bin"), Noise(kReadOnlyPictureBytes));
  ::chmod(dir.File("ro.bin").c_str(), 0444);
  WriteFile(dir.File("empty.bin"), std::string_view());
  // The first key line wins, so the extra lines go first.
  std::vector<std::string> lines = {"[system]"};
  lines.insert(lines.end(), systemExtra.begin(), systemExtra.end());
  // These come after the caller's lines, so an extra total_pic or ad_version line replaces these
  // values.
  lines.insert(lines.end(), {"total_pic=5", "ad_version=3"});
  const std::vector<std::string> ads = {"[pic-1]",
                                        "path=a1.bmp",
                                        "name=a1.bmp",
                                        "adv_type=2",
                                        "pic_type=2",
                                        "text1=Hi",
                                        "pos_x=100",
                                        "pos_y=50",
                                        "duration=10",
                                        "stb_type=2",
                                        "program_no=101,102",
                                        "[pic-3]",
                                        "path=missing.jpg",
                                        "adv_type=1",
                                        "[pic-4]",
                                        "path=" + dir.File("ro.bin"),
                                        "adv_type=4",
                                        "[pic-5]",
                                        "path=empty.bin"};
  lines.insert(lines.end(), ads.begin(), ads.end());
  // The ini file is written after every picture it names.
  WriteFile(dir.File("adv_config.ini"), IniText(lines));
}

}  // namespace plakor::test
