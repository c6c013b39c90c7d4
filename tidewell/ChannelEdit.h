#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tidewell/ChannelEntry.h"

namespace tidewell {

// The checks of an edit of the channel table (Add, Modify, Delete) and the
// comparisons they use: what the window asks before it changes the table.

// Ranges of the fields as typed; each fits its wire field.
constexpr std::uint32_t kMinProgramNumber = 1;
constexpr std::uint32_t kMaxProgramNumber = 65535;
constexpr std::uint32_t kMinPort = 1;
constexpr std::uint32_t kMaxPort = 65535;
constexpr std::uint32_t kMaxGroup = 65535;

// A number field as typed: only decimal digits (blanks around allowed).
// Too many digits give the largest value, so a range check refuses it.
std::optional<std::uint64_t> ReadFieldNumber(std::string_view text);

// What a channel address is, parsed (224.001.001.001 is 224.1.1.1).
enum class AddressKind {
  kMulticast,      // 224.0.1.0 to 239.255.255.255
  kLocalControl,   // 224.0.0.x: taken, with a warning
  kNotMulticast,   // 0.0.0.0, unicast or broadcast: refused
  kNotAnAddress,   // the parser refuses it
};
AddressKind ClassifyChannelAddress(std::string_view text);

// "224.10.20.1" for an address written as four decimal numbers of 0-255,
// zero-padded or not ("224.010.020.001"); empty for any other form (the
// address parser would read a leading 0 as octal).
std::optional<std::string> DecimalDottedAddress(std::string_view text);

// The address the parser makes of `text`, as dotted decimal; empty when it
// refuses it.
std::optional<std::string> ParsedAddressText(std::string_view text);

// What the reader says of a channel's address or port the window would not
// have stored; empty when there is nothing to say.
std::vector<std::string> ChannelAddressWarnings(std::string_view address, std::int32_t port);

// The same address, compared as parsed values; texts the parser refuses
// are compared as written.
bool SameAddress(std::string_view a, std::string_view b);

// The first entry on `address` and `port`, other than `skip`.
std::optional<std::size_t> FindByAddress(std::span<const ChannelEntry> entries,
                                         std::string_view address, std::int32_t port,
                                         std::optional<std::size_t> skip = std::nullopt);

// The fields of the form, as typed (texts already in their stored bytes).
struct ChannelForm {
  std::uint64_t number = 0;
  std::string name;
  bool addressBlank = false;
  std::string address;  // dotted decimal
  std::uint64_t port = 0;
  std::string remark;
  std::uint64_t group = 0;
  bool hd = false;
};

// The outcome of a check: a refusal (the table stays), or the entry to
// store with what the operator should be warned of, and for Add the rows
// already on the same address and port (each asked about).
struct EditCheck {
  std::string refusal;
  ChannelEntry entry;
  std::vector<std::string> warnings;
  std::vector<std::size_t> sameAddress;

  bool Refused() const { return !refusal.empty(); }
};

EditCheck CheckAdd(const ChannelForm& form, std::span<const ChannelEntry> entries);
// `row`: the table position Modify replaces (the highlighted row).
EditCheck CheckModify(const ChannelForm& form, std::span<const ChannelEntry> entries,
                      std::optional<std::size_t> row);

// "101 News (224.1.1.5:5000)": how a question names a channel (the name as
// stored bytes; the window decodes it).
std::string ChannelLabel(const ChannelEntry& entry);

// The refusal of a send period outside its bounds; empty when it is good.
std::string CheckSendPeriod(std::uint64_t periodMs);

}  // namespace tidewell
