#pragma once
// Host names the way the URL rules read them: UTS #46 processing with the browser's options.
#include <optional>
#include <string>
#include <string_view>

namespace base::idna {

// Domain to ASCII: UTS #46 ToASCII with CheckHyphens, UseSTD3ASCIIRules, Transitional_Processing
// and VerifyDnsLength false, CheckBidi and CheckJoiners true. A domain of ASCII only is just
// lower-cased. The input is UTF-8; nothing when the domain is refused (invalid UTF-8 included).
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace base::idna
