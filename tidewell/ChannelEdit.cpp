/*
 * Checks the channel form for adding or modifying a channel, and reads its numbers and addresses.
 * Each check returns an EditCheck: the first failing rule sets its refusal and ends the check,
 * warnings accumulate without refusing, and the entry is filled only once every field passes.
 * CheckAdd and CheckModify each run their own first checks, then the shared CheckFields, then look
 * for another channel on the same address and port. Addresses are compared and classified as
 * host-order numbers, so different spellings of one address match.
 */
#include "tidewell/ChannelEdit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <limits>

#include "common/sink/Ipv4Address.h"
#include "tidewell/ChannelList.h"

namespace tidewell {
namespace {

constexpr std::uint32_t kMulticastFirst = 0xE0000000u;  // 224.0.0.0
constexpr std::uint32_t kMulticastLast = 0xEFFFFFFFu;   // 239.255.255.255
constexpr std::uint32_t kLocalControlLast = 0xE00000FFu;  // 224.0.0.255

// The messages the operators know, words run together as they were.
constexpr const char* kMsgNumberRange = "Program number should be 1-65535";
constexpr const char* kMsgBlankAddress = "Multicastis empty";
constexpr const char* kMsgModifyPortEmpty = "Port is empty";
constexpr const char* kMsgModifyNumberEmpty = "Number is empty";

// Converts to host order so the range constants above compare numerically; an address InetAddr
// cannot read gives nullopt.
std::optional<std::uint32_t> HostOrder(std::string_view text) {
  const std::uint32_t address = sink::InetAddr(text);
  if (address == sink::kNoneAddress) return std::nullopt;
  return ntohl(address);
}

// RangeText("Port", 1, 10) gives "Port should be 1-10".
std::string RangeText(const char* field, std::uint32_t low, std::uint32_t high) {
  return std::string(field) + " should be " + std::to_string(low) + "-" + std::to_string(high);
}

std::string LocalControlWarning(const std::string& address) {
  return "Multicast " + address +
         " is in 224.0.0.x, kept for local network control: routers do not forward it and "
         "boxes may not receive it";
}

std::string NotMulticastText(const std::string& address) {
  return "Multicast " + address + " is not a multicast address (224.0.0.0-239.255.255.255)";
}

// The checks Add and Modify share, after their own first ones.
void CheckFields(const ChannelForm& form, EditCheck& check) {
  // The range checks come before the narrowing casts below, so each stored value lies within its
  // bounds.
  if (form.number < kMinProgramNumber || form.number > kMaxProgramNumber) {
    check.refusal = kMsgNumberRange;
    return;
  }
  if (form.port < kMinPort || form.port > kMaxPort) {
    check.refusal = RangeText("Port", kMinPort, kMaxPort);
    return;
  }
  if (form.group > kMaxGroup) {
    check.refusal = RangeText("Group", 0, kMaxGroup);
    return;
  }
  // A 224.0.0.x address is accepted with a warning; a non-multicast or unreadable one is refused.
  switch (ClassifyChannelAddress(form.address)) {
    case AddressKind::kMulticast:
      break;
    case AddressKind::kLocalControl:
      check.warnings.push_back(LocalControlWarning(form.address));
      break;
    case AddressKind::kNotMulticast:
    case AddressKind::kNotAnAddress:
      check.refusal = NotMulticastText(form.address);
      return;
  }
  check.entry.number = static_cast<std::int32_t>(form.number);
  check.entry.name = form.name;
  check.entry.address = form.address;
  check.entry.port = static_cast<std::int32_t>(form.port);
  check.entry.remark = form.remark;
  check.entry.group = static_cast<std::int32_t>(form.group);
  // hd is stored as 1 or 0.
  check.entry.hd = form.hd ? 1 : 0;
}

}  // namespace

// Trims spaces and tabs, then accepts digits only. "  42\t" gives 42, while "4x", "-1" and an
// empty field give nullopt.
std::optional<std::uint64_t> ReadFieldNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Saturates at the uint64 maximum instead of wrapping, so an overlong number still fails the
    // later range checks. Once saturated, value stays at the maximum.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

std::optional<std::string> DecimalDottedAddress(std::string_view text) {
  constexpr int kOctets = 4;
  constexpr int kOctetMax = 255;
  std::string out;
  for (int i = 0; i < kOctets; ++i) {
    // The fourth group takes the rest of the text, so "1.2.3.4.5" leaves "4.5", which fails on its
    // dot.
    const std::size_t dot = i + 1 < kOctets ? text.find('.') : text.size();
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    int value = 0;
    for (const char c : text.substr(0, dot)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      // Checking after each digit refuses "256" and keeps long digit runs from overflowing the
      // int.
      if (value > kOctetMax) return std::nullopt;
    }
    out += (i > 0 ? "." : "") + std::to_string(value);
    text.remove_prefix(std::min(text.size(), dot + 1));
    // Text that runs out early is refused: with "1.2.3.", nothing is left after the third group.
    if (i + 1 < kOctets && text.empty()) return std::nullopt;
  }
  return out;
}

// Prints the address as InetAddr read it, in dotted decimal, high byte first.
std::optional<std::string> ParsedAddressText(std::string_view text) {
  const auto address = HostOrder(text);
  if (!address) return std::nullopt;
  return std::to_string(*address >> 24) + "." + std::to_string((*address >> 16) & 0xFF) + "." +
         std::to_string((*address >> 8) & 0xFF) + "." + std::to_string(*address & 0xFF);
}

// Never refuses; every warning that applies is collected, so one address can carry several.
std::vector<std::string> ChannelAddressWarnings(std::string_view address, std::int32_t port) {
  std::vector<std::string> warnings;
  const std::string written(address);
  // Only an address that is not four decimals but still parses gets this warning, which shows what
  // will actually be sent.
  if (!DecimalDottedAddress(address)) {
    if (const auto parsed = ParsedAddressText(address))
      warnings.push_back("Multicast " + written + " is not four decimal numbers; " + *parsed +
                         " will be sent");
  }
  switch (ClassifyChannelAddress(address)) {
    case AddressKind::kMulticast:
      break;
    case AddressKind::kLocalControl:
      warnings.push_back(LocalControlWarning(written));
      break;
    case AddressKind::kNotMulticast:
    case AddressKind::kNotAnAddress:
      warnings.push_back(NotMulticastText(written) + "; the boxes cannot join it");
      break;
  }
  if (port == 0) warnings.push_back("Port 0 is no port; the boxes cannot receive the channel");
  return warnings;
}

AddressKind ClassifyChannelAddress(std::string_view text) {
  const auto address = HostOrder(text);
  if (!address) return AddressKind::kNotAnAddress;
  if (*address < kMulticastFirst || *address > kMulticastLast) return AddressKind::kNotMulticast;
  if (*address <= kLocalControlLast) return AddressKind::kLocalControl;
  return AddressKind::kMulticast;
}

// Compares parsed values when both sides parse; otherwise it falls back to comparing the text
// exactly.
bool SameAddress(std::string_view a, std::string_view b) {
  const auto parsedA = HostOrder(a);
  const auto parsedB = HostOrder(b);
  if (parsedA && parsedB) return *parsedA == *parsedB;
  return a == b;
}

// Returns the first index with the same port and address. skip excludes a row, such as the one
// being modified, so it does not match itself.
std::optional<std::size_t> FindByAddress(std::span<const ChannelEntry> entries,
                                         std::string_view address, std::int32_t port,
                                         std::optional<std::size_t> skip) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (skip && i == *skip) continue;
    if (entries[i].port == port && SameAddress(entries[i].address, address)) return i;
  }
  return std::nullopt;
}

// The order is number, blank address, list capacity, then the shared fields. A full list is
// refused before its fields are looked at.
EditCheck CheckAdd(const ChannelForm& form, std::span<const ChannelEntry> entries) {
  EditCheck check;
  if (form.number < kMinProgramNumber || form.number > kMaxProgramNumber) {
    check.refusal = kMsgNumberRange;
    return check;
  }
  if (form.addressBlank) {
    check.refusal = kMsgBlankAddress;
    return check;
  }
  if (entries.size() >= kMaxChannels) {
    check.refusal = "Multicast MAX:" + std::to_string(kMaxChannels);
    return check;
  }
  CheckFields(form, check);
  if (check.Refused()) return check;
  const auto port = static_cast<std::int32_t>(form.port);
  // Matches on address and port do not refuse an add; their indexes are handed back in sameAddress
  // for the caller to decide.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].port == port && SameAddress(entries[i].address, form.address))
      check.sameAddress.push_back(i);
  return check;
}

EditCheck CheckModify(const ChannelForm& form, std::span<const ChannelEntry> entries,
                      std::optional<std::size_t> row) {
  EditCheck check;
  if (form.addressBlank) {
    check.refusal = kMsgBlankAddress;
    return check;
  }
  // A zero port or number counts as an empty field here, before the range checks would report it.
  if (form.port == 0) {
    check.refusal = kMsgModifyPortEmpty;
    return check;
  }
  if (form.number == 0) {
    check.refusal = kMsgModifyNumberEmpty;
    return check;
  }
  // A missing row, or one past the end of the list, is refused.
  if (!row || *row >= entries.size()) {
    check.refusal = "Click the channel to modify in the list first.";
    return check;
  }
  CheckFields(form, check);
  if (check.Refused()) return check;
  const auto port = static_cast<std::int32_t>(form.port);
  if (const auto other = FindByAddress(entries, form.address, port, row)) {
    // The match is reported 1-based: a match at index 2 gives "Same program
    // address:3::<address>:<port>,Exist".
    check.refusal = "Same program address:" + std::to_string(*other + 1) +
                    "::" + entries[*other].address + ":" +
                    std::to_string(entries[*other].port) + ",Exist";
  }
  return check;
}

std::string ChannelLabel(const ChannelEntry& entry) {
  return std::to_string(entry.number) + " " + entry.name + " (" + entry.address + ":" +
         std::to_string(entry.port) + ")";
}

// An empty string means the period is accepted; anything outside the bounds gives the range
// message.
std::string CheckSendPeriod(std::uint64_t periodMs) {
  if (periodMs >= kMinSendPeriodMs && periodMs <= kMaxSendPeriodMs) return {};
  return RangeText("Send Rate(ms)", kMinSendPeriodMs, kMaxSendPeriodMs);
}

}  // namespace tidewell
