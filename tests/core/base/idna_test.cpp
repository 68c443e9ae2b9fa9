#include "core/base/idna.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/base/url.hpp"

namespace base::idna {
namespace {

// Domain to ASCII: the mapping and NFC of UTS #46, its checks with the browser's options, and
// what libidn2 alone would refuse although the URL rules accept it.
TEST(DomainToAscii, Table) {
  std::string seventy_e;
  for (int i = 0; i < 70; ++i) seventy_e += "é";
  const std::pair<std::string, const char*> cases[] = {
      // Mapping: mathematical and full-width letters, ignored code points, case.
      {"loC𝐀𝐋𝐇𝐨𝐬𝐭", "localhost"},
      {"ＥＸＡＭＰＬＥ．com", "example.com"},
      {"a\u00ADb\u200B.com", "ab.com"},
      {"BÜCHER.de", "xn--bcher-kva.de"},
      {"GOO\u3000goo.com", "goo goo.com"},  // the URL parser refuses the space
      {"a\uFF01b.com", "a!b.com"},
      {"é\uFF0D", "xn----9fa"},
      // NFC: a combining accent gives the host of the precomposed letter.
      {"foo\u0300", "xn--fo-3ja"},
      {"fo\u00F2", "xn--fo-3ja"},
      // Nontransitional: the deviation characters stay.
      {"faß.de", "xn--fa-hia.de"},
      {"\u03C2", "xn--3xa"},
      // Symbols are valid in UTS #46 although IDNA2008 refuses them.
      {"☃", "xn--n3h"},
      {"💩.la", "xn--ls8h.la"},
      // CheckHyphens false; VerifyDnsLength false.
      {"-é.com", "xn----bga.com"},
      {"é-.com", "xn----9fa.com"},
      {"ab--é", "xn--ab---epa"},
      {seventy_e, "xn--9caaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      // Joiners in their contexts: ZWNJ between joining letters, ZWJ after a virama.
      {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", "xn--mgba3gch31f060k"},
      {"\u0915\u094D\u200D", "xn--11b6iy14e"},
      // An "xn--" label that decodes to valid text is kept; empty labels stay.
      {"xn--fo-3ja.é", "xn--fo-3ja.xn--9ca"},
      {"ä..com.", "xn--4ca..com."},
      // Bidi: an RTL label, and an LTR label beside it that starts with a letter.
      {"\u05D0\u05D1.com", "xn--4dbc.com"},
      // ASCII only: lower-cased and nothing else, as the URL rules now say.
      {"a.b.c.XN--pokxncvks", "a.b.c.xn--pokxncvks"},
      {"xn--", "xn--"},
  };
  for (const auto& [domain, expected] : cases) {
    EXPECT_EQ(domain_to_ascii(domain), std::optional<std::string>(expected)) << domain;
  }
}

TEST(DomainToAscii, Refusals) {
  const std::string refused[] = {
      "\uFDD0zyx.com",  // noncharacters
      "\uFFFFy",
      "a\u2025b",              // two dot leader
      "a\u202Eb.com",          // right-to-left override
      "\u0301a.é",             // a label that starts with a combining mark
      "a\u200Db",              // ZWJ not after a virama
      "a\u200Cb",              // ZWNJ without joining letters around it
      "0a.\u05D0",             // bidi domain: an LTR label must start with a letter
      "a\u05D0",               // LTR and RTL in one label
      "\u05D0\u0661\u0031",    // RTL label with both European and Arabic digits
      "xn--a.é",               // decodes to a control character
      "xn--zz-é.com",          // an "xn--" label holding more than ASCII
      "xn--o-vbb.é",           // decodes to text that is not NFC
      "xn--ascii-.é",          // decodes to ASCII only
      "xn--xn--a-ecp.é",       // not Punycode
      "é\xFF",                 // invalid UTF-8
      std::string("é\0x", 4),  // NUL
  };
  for (const std::string& domain : refused) {
    EXPECT_FALSE(domain_to_ascii(domain))
        << testing::PrintToString(domain) << " gives " << domain_to_ascii(domain).value_or("");
  }
}

// What a link shows and what the browser opens are the same host.
TEST(DomainToAscii, ThroughTheUrlParser) {
  EXPECT_EQ(Url::parse("file://loC𝐀𝐋𝐇𝐨𝐬𝐭/usr/bin")->href(), "file:///usr/bin");
  EXPECT_FALSE(Url::parse("http://GOO\u3000goo.com/"));
  EXPECT_EQ(Url::parse("https://foo\u0300.example/")->href(),
            Url::parse("https://fo\u00F2.example/")->href());
  EXPECT_FALSE(Url::parse("https://\uFDD0zyx.com/"));
  EXPECT_FALSE(Url::parse("https://a\u202Eb.com/"));
  EXPECT_EQ(Url::parse("https://%e2%98%83/")->href(), "https://xn--n3h/");
  EXPECT_FALSE(Url::parse("https://\u00AD/"));  // maps to nothing
}

}  // namespace
}  // namespace base::idna
