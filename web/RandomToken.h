#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace web {

// Lower-case hex of `bytes`.
std::string HexOf(std::string_view bytes);
// The bytes of a hex text; none for odd length or a character not hex.
std::optional<std::string> BytesOfHex(std::string_view hex);

// 32 bytes from the system's random source, as hex; throws when none can
// be had (nothing safe can be handed out then).
std::string RandomToken();

// Whether two secrets are equal, in a time that does not tell where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace web
