#pragma once
// Small PDF files made at test time: n blank pages of a given size in points, with a correct
// cross-reference table, a variant whose standard security handler wants a password, and one
// grown by an unreferenced stream to about `at_least` bytes.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace test_pdf {

inline std::vector<std::uint8_t> make(int pages, double width = 595, double height = 842,
                                      bool password = false, std::size_t at_least = 0) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // 1: catalog, 2: page tree, 3: shared empty content, 4..: pages, then the encryption dict.
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + i) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  const std::string stream = "0.5 g 10 10 50 50 re f";
  object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
         "\nendstream");
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
  for (int i = 0; i < pages; ++i)
    object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Contents 3 0 R >>");
  if (at_least > out.size() + 512) {
    const std::size_t padding = at_least - out.size() - 512;
    object("<< /Length " + std::to_string(padding) + " >>\nstream\n" + std::string(padding, 'x') +
           "\nendstream");
  }
  std::string trailer_extra;
  if (password) {
    // /U does not match the empty user password, so opening needs the real one.
    const std::string filler(64, 'A');
    object("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + filler + "> /U <" + filler +
           "> >>");
    trailer_extra = " /Encrypt " + std::to_string(offsets.size()) + " 0 R /ID [<" +
                    std::string(32, '1') + "> <" + std::string(32, '1') + ">]";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R" +
         trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return {out.begin(), out.end()};
}

}  // namespace test_pdf
