#pragma once
// Small PDF files made at test time: n blank pages of a given size in points, with a correct
// cross-reference table, a variant whose standard security handler wants a password, and one
// grown by an unreferenced stream to about `at_least` bytes; and pages filled each with a colour.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_pdf {

// A PDF being written: numbered objects, then the cross-reference table and the trailer.
struct Writer {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  void object(const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  std::vector<std::uint8_t> finish(const std::string& trailer_extra = "") {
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
};

inline std::vector<std::uint8_t> make(int pages, double width = 595, double height = 842,
                                      bool password = false, std::size_t at_least = 0) {
  Writer w;
  // 1: catalog, 2: page tree, 3: shared empty content, 4..: pages, then the encryption dict.
  w.object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + i) + " 0 R ";
  w.object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  const std::string stream = "0.5 g 10 10 50 50 re f";
  w.object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
           "\nendstream");
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
  for (int i = 0; i < pages; ++i)
    w.object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Contents 3 0 R >>");
  if (at_least > w.out.size() + 512) {
    const std::size_t padding = at_least - w.out.size() - 512;
    w.object("<< /Length " + std::to_string(padding) + " >>\nstream\n" + std::string(padding, 'x') +
             "\nendstream");
  }
  std::string trailer_extra;
  if (password) {
    // /U does not match the empty user password, so opening needs the real one.
    const std::string filler(64, 'A');
    w.object("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + filler + "> /U <" + filler +
             "> >>");
    trailer_extra = " /Encrypt " + std::to_string(w.offsets.size()) + " 0 R /ID [<" +
                    std::string(32, '1') + "> <" + std::string(32, '1') + ">]";
  }
  return w.finish(trailer_extra);
}

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
};

// Pages of `width` × `height` points, each filled with its own colour.
inline std::vector<std::uint8_t> filled(const std::vector<Rgb>& colours, double width,
                                        double height) {
  Writer w;
  // 1: catalog, 2: page tree, then each page's content and the page.
  w.object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < colours.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  w.object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(colours.size()) + " >>");
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
  for (const Rgb& c : colours) {
    char fill[160];
    std::snprintf(fill, sizeof fill, "%.3f %.3f %.3f rg 0 0 %g %g re f", c.r, c.g, c.b, width,
                  height);
    const std::string stream = fill;
    w.object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
             "\nendstream");
    w.object("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Contents " +
             std::to_string(w.offsets.size()) + " 0 R >>");
  }
  return w.finish();
}

}  // namespace test_pdf
