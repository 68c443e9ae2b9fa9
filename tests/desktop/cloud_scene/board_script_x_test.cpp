// The live-room board script's default and PDF lists with both boards as windows on a private X
// server of their own.
#include "board_script_on_x.hpp"
#include "desktop/pdf/test_pdf.hpp"

namespace cloud_scene::testing {
namespace {

class BoardScriptOnX : public testing_support::OnX, public BoardScriptShots {
 protected:
  Display* display() override { return x.display(); }
};

TEST_F(BoardScriptOnX, TheDefaultStepsLookAlikeInBothWindowsAfterEveryStep) {
  ASSERT_TRUE(x.ready());
  list = "default";
  prepare(Json{{"name", "板书.png"},
               {"originalHex", png_hex(QColor(200, 60, 40))},
               {"thumbnailHex", png_hex(QColor(200, 60, 40))}});
  script({0, 1, 10, 2, 3, 50, 51, 52, 4, 5});
  EXPECT_EQ(shots, 10);
}

TEST_F(BoardScriptOnX, ThePdfStepsLookAlikeInBothWindowsAfterEveryStep) {
  ASSERT_TRUE(x.ready());
  list = "pdf";
  prepare(Json{{"name", "课堂测试.pdf"},
               {"kind", "pdf"},
               {"originalHex", hex_of(pdf::test_pdf_bytes())},
               {"thumbnailHex", png_hex(QColor(240, 240, 240))}});
  script({0, 1, 10, 2, 3, 19, 20, 21, 8, 9, 22, 23, 24, 25, 26, 27, 28, 30, 29, 4, 5}, true);
  EXPECT_EQ(shots, 20);  // step 27 is the grant, not a board step
}

}  // namespace
}  // namespace cloud_scene::testing
