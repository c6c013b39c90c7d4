/*
 * Pins the channel editor's input rules with tables of cases: how a typed field becomes a number,
 * how an address is classed and compared as a value rather than as text, which refusal text each
 * bad field of an add or modify form gets, and the bounds on the send period. Each failing row
 * prints the input that broke it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tidewell/TestSupport.h"
#include "tidewell/ChannelEdit.h"
#include "tidewell/ChannelList.h"

namespace tidewell {
namespace {

using test::MakeEntry;

// Builds a form whose name is fixed to "News" and whose group is 0 unless given; addressBlank
// stays at its default, so cases that need a blank field set it themselves.
ChannelForm Form(std::uint64_t number, const std::string& address, std::uint64_t port,
                 std::uint64_t group = 0) {
  ChannelForm form;
  form.number = number;
  form.name = "News";
  form.address = address;
  form.port = port;
  form.group = group;
  return form;
}

// A stored entry named after its number, holding the address text as written, so leading-zero
// forms can be compared with plain ones.
ChannelEntry At(int number, const std::string& address, int port) {
  ChannelEntry entry = MakeEntry(number, "c" + std::to_string(number), address);
  entry.port = port;
  return entry;
}

TEST(ChannelEditTest, FieldNumbersAsTyped) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  // Spaces around the digits are allowed, but signs, exponents and inner spaces are refused;
  // values above 32 bits are kept so that later range checks can refuse them, and anything past
  // the 64-bit range saturates to the maximum.
  const Case cases[] = {
      {"0", 0},
      {" 42 ", 42},
      {"3000000000", 3000000000u},
      {"4294967295", 4294967295u},
      {"99999999999999999999999", std::numeric_limits<std::uint64_t>::max()},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {"12 3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFieldNumber(c.text), c.value) << c.text;
}

TEST(ChannelEditTest, AddressesAreMulticastAndComparedAsValues) {
  struct Kind {
    const char* text;
    AddressKind kind;
  };
  const Kind kinds[] = {
      {"224.1.1.1", AddressKind::kMulticast},
      {"239.255.255.255", AddressKind::kMulticast},
      {"224.0.1.0", AddressKind::kMulticast},
      {"224.001.001.001", AddressKind::kMulticast},
      {"224.0.0.5", AddressKind::kLocalControl},
      {"224.0.0.255", AddressKind::kLocalControl},
      {"0.0.0.0", AddressKind::kNotMulticast},
      {"10.1.2.3", AddressKind::kNotMulticast},
      {"223.255.255.255", AddressKind::kNotMulticast},
      {"240.0.0.1", AddressKind::kNotMulticast},
      {"255.255.255.255", AddressKind::kNotAnAddress},  // the parser's failure value
      {"224.1.1.300", AddressKind::kNotAnAddress},
  };
  for (const Kind& k : kinds) EXPECT_EQ(ClassifyChannelAddress(k.text), k.kind) << k.text;

  EXPECT_TRUE(SameAddress("224.001.001.001", "224.1.1.1"));
  // 0xE0 is 224 in hex, so a hexadecimal octet names the same address.
  EXPECT_TRUE(SameAddress("0xE0.1.1.1", "224.1.1.1"));
  EXPECT_FALSE(SameAddress("224.1.1.2", "224.1.1.1"));
  EXPECT_FALSE(SameAddress("junk", "224.1.1.1"));

  const std::vector<ChannelEntry> entries = {At(1, "224.1.1.1", 5000), At(2, "224.001.001.001", 5000),
                                             At(3, "224.1.1.1", 6000)};
  EXPECT_EQ(FindByAddress(entries, "224.1.1.1", 5000), 0u);
  // Passing row 0 as the fourth argument passes over the match there, so row 1, the same address
  // written with leading zeros, is found.
  EXPECT_EQ(FindByAddress(entries, "224.1.1.1", 5000, 0), 1u);
  EXPECT_EQ(FindByAddress(entries, "224.1.1.1", 6000), 2u);
  EXPECT_EQ(FindByAddress(entries, "224.1.1.1", 7000), std::nullopt);
}

TEST(ChannelEditTest, AddChecksEveryFieldAgainstItsWireField) {
  const std::vector<ChannelEntry> entries = {At(1, "224.001.001.001", 5000)};
  struct Case {
    ChannelForm form;
    std::string refusal;  // empty: taken
  };
  ChannelForm blank = Form(5, "", 5000);
  blank.addressBlank = true;
  // Program number and port must lie in 1-65535 and group in 0-65535; 3000000000 is refused rather
  // than narrowed into 32 bits, and both ends of each range are taken.
  const Case cases[] = {
      {Form(0, "224.1.1.9", 5000), "Program number should be 1-65535"},
      {Form(65536, "224.1.1.9", 5000), "Program number should be 1-65535"},
      {Form(3000000000u, "224.1.1.9", 5000), "Program number should be 1-65535"},
      {blank, "Multicastis empty"},
      {Form(5, "224.1.1.9", 0), "Port should be 1-65535"},
      {Form(5, "224.1.1.9", 65536), "Port should be 1-65535"},
      {Form(5, "224.1.1.9", 99999), "Port should be 1-65535"},
      {Form(5, "224.1.1.9", 5000, 70000), "Group should be 0-65535"},
      {Form(5, "0.0.0.0", 5000),
       "Multicast 0.0.0.0 is not a multicast address (224.0.0.0-239.255.255.255)"},
      {Form(5, "192.168.1.1", 5000),
       "Multicast 192.168.1.1 is not a multicast address (224.0.0.0-239.255.255.255)"},
      {Form(5, "255.255.255.255", 5000),
       "Multicast 255.255.255.255 is not a multicast address (224.0.0.0-239.255.255.255)"},
      {Form(1, "224.1.1.9", 1), ""},
      {Form(65535, "239.255.255.255", 65535, 65535), ""},
  };
  for (const Case& c : cases) {
    const EditCheck check = CheckAdd(c.form, entries);
    EXPECT_EQ(check.refusal, c.refusal) << c.form.number << " " << c.form.address << ":"
                                        << c.form.port << " group " << c.form.group;
    if (c.refusal.empty()) {
      // A taken form copies its numbers into the entry as 32-bit values and raises no warning.
      EXPECT_EQ(check.entry.number, static_cast<std::int32_t>(c.form.number));
      EXPECT_EQ(check.entry.port, static_cast<std::int32_t>(c.form.port));
      EXPECT_EQ(check.entry.group, static_cast<std::int32_t>(c.form.group));
      EXPECT_TRUE(check.warnings.empty());
    }
  }

  // 224.0.0.x is taken with a warning; a stored 224.001.001.001 is the same
  // channel as 224.1.1.1.
  const EditCheck local = CheckAdd(Form(5, "224.0.0.9", 5000), entries);
  EXPECT_FALSE(local.Refused());
  ASSERT_EQ(local.warnings.size(), 1u);
  EXPECT_NE(local.warnings[0].find("local network control"), std::string::npos);
  // sameAddress lists the rows that share both the address value and the port; the same address on
  // another port does not count.
  EXPECT_EQ(CheckAdd(Form(5, "224.1.1.1", 5000), entries).sameAddress,
            std::vector<std::size_t>{0});
  EXPECT_TRUE(CheckAdd(Form(5, "224.1.1.1", 5001), entries).sameAddress.empty());

  // A list already holding kMaxChannels entries refuses even an otherwise valid form.
  std::vector<ChannelEntry> full(kMaxChannels, At(1, "224.2.2.2", 1));
  EXPECT_EQ(CheckAdd(Form(5, "224.1.1.9", 5000), full).refusal, "Multicast MAX:300");
}

TEST(ChannelEditTest, ModifyChecksTheRowAndTheOtherRows) {
  const std::vector<ChannelEntry> entries = {At(1, "224.001.001.001", 5000),
                                             At(2, "224.1.1.2", 5000)};
  struct Case {
    ChannelForm form;
    std::optional<std::size_t> row;
    std::string refusal;
  };
  ChannelForm blank = Form(5, "", 5000);
  blank.addressBlank = true;
  // Unlike adding, a zero port or number reads as an empty field; a missing row, or one past the
  // list's end, asks for a selection; a clash with another row names that row as stored, while
  // matching its own row is taken.
  const Case cases[] = {
      {blank, 1, "Multicastis empty"},
      {Form(5, "224.1.1.9", 0), 1, "Port is empty"},
      {Form(0, "224.1.1.9", 5000), 1, "Number is empty"},
      {Form(5, "224.1.1.9", 5000), std::nullopt, "Click the channel to modify in the list first."},
      {Form(5, "224.1.1.9", 5000), 2, "Click the channel to modify in the list first."},
      {Form(70000, "224.1.1.9", 5000), 1, "Program number should be 1-65535"},
      {Form(5, "224.1.1.9", 65536), 1, "Port should be 1-65535"},
      {Form(5, "224.1.1.9", 5000, 65536), 1, "Group should be 0-65535"},
      {Form(5, "10.0.0.1", 5000), 1,
       "Multicast 10.0.0.1 is not a multicast address (224.0.0.0-239.255.255.255)"},
      // The same channel as row 1, written otherwise in the file.
      {Form(5, "224.1.1.1", 5000), 1, "Same program address:1::224.001.001.001:5000,Exist"},
      {Form(5, "224.1.1.1", 5000), 0, ""},  // its own row
      {Form(5, "224.1.1.9", 5000), 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckModify(c.form, entries, c.row).refusal, c.refusal)
        << c.form.number << " " << c.form.address << ":" << c.form.port;
}

TEST(ChannelEditTest, SendPeriodBounds) {
  struct Case {
    std::uint64_t period;
    bool taken;
  };
  // Only 10 through 60000 are taken, both ends included, and every refused value gets the same
  // text.
  const Case cases[] = {{0, false},    {9, false},          {10, true},
                        {60000, true}, {60001, false},      {4294967295u, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CheckSendPeriod(c.period).empty(), c.taken) << c.period;
    if (!c.taken) {
      EXPECT_EQ(CheckSendPeriod(c.period), "Send Rate(ms) should be 10-60000");
    }
  }
  // ClampSendPeriod takes a signed wide value and pulls it into the allowed range, leaving values
  // inside it unchanged.
  EXPECT_EQ(ClampSendPeriod(-5), kMinSendPeriodMs);
  EXPECT_EQ(ClampSendPeriod(4294967295LL), kMaxSendPeriodMs);
  EXPECT_EQ(ClampSendPeriod(500), 500u);
}

}  // namespace
}  // namespace tidewell
