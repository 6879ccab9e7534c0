#include <gtest/gtest.h>

#include <string>

#include "module/xor_line.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/graphics.hpp"
#include "platform/machine.hpp"
#include "platform/macro.hpp"

namespace cw {
namespace {

struct FaultCase {
  const char* picture;
  const char* fault;  // a piece of the reason, "" when the string is fine
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << '"' << c.picture << '"'; }

class PictureStringRules : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PictureStringRules, RefuseWhatTheWalkAndTheInterpreterReadDifferently) {
  const FaultCase& c = GetParam();
  const std::string fault = pictureStringFault(c.picture);
  if (std::string(c.fault).empty()) {
    EXPECT_EQ(fault, "");
  } else {
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureStringRules,
    ::testing::Values(FaultCase{"r10u10l10d10", ""}, FaultCase{"bu5r5", ""},
                      FaultCase{"r5bu5r5", ""}, FaultCase{"udlrefgh", ""},
                      FaultCase{"r05", ""},         // a leading zero reads alike in both
                      FaultCase{"r999l999", ""},    // the longest count, and back
                      FaultCase{"", "empty"},       // a blank line in a set file
                      FaultCase{"R5", "\"R\""},     // capitals are another language
                      FaultCase{"r5 u5", "\" \""},  // so are blanks
                      FaultCase{"r5,u5", "\",\""}, FaultCase{"r5x", "\"x\""},
                      FaultCase{"c2r5", "\"c\""},  // a colour would outlast the picture
                      FaultCase{"5r", "\"5\""},    // digits would join the origin's y
                      FaultCase{"bbr5", "\"b\""},  // the walk would blank two moves
                      FaultCase{"rb5", "\"5\""},   // the interpreter stops at B 5
                      FaultCase{"r5b", "at the end"}, FaultCase{"r0", "count of 0"},
                      FaultCase{"r1000", "above 999"},
                      FaultCase{"r999r999r999r999", "reach"},  // 16-bit pen at size 11
                      FaultCase{"r5\xc3\xa9", "where a move letter"}));

TEST(PictureStringRules, HoldAtMost255Characters) {
  std::string longest;
  while (longest.size() < 254) longest += "rl";
  longest += "r";
  EXPECT_EQ(pictureStringFault(longest), "");
  EXPECT_NE(pictureStringFault(longest + "l"), "");
}

TEST(PictureCommands, SetColourScaleAndOriginBeforeThePicture) {
  NullHost host;
  Machine m(host);
  NullHost refHost;
  Machine ref(refHost);
  // The pen left in another colour and scale must not matter.
  drawMacro(m, "c1 s20");
  drawMacro(m, menuPictureCommand("r10u10", 100, 100));
  drawLine(ref, 100, 100, 110, 100, 3);
  drawLine(ref, 110, 100, 110, 90, 3);
  EXPECT_TRUE(m.screen == ref.screen);

  drawMacro(m, placedPictureCommand("bu5r5", 200, 150, 3, 2));
  drawLine(ref, 200, 135, 215, 135, 2);
  EXPECT_TRUE(m.screen == ref.screen);
}

struct FactorCase {
  int pointerX, factor;
};
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.pointerX; }
class SizeFactors : public ::testing::TestWithParam<FactorCase> {};
TEST_P(SizeFactors, ComeInBandsOfThirtyPixels) {
  EXPECT_EQ(sizeFactor(GetParam().pointerX), GetParam().factor);
}
INSTANTIATE_TEST_SUITE_P(Cases, SizeFactors,
                         ::testing::Values(FactorCase{-6, 1}, FactorCase{29, 1}, FactorCase{30, 2},
                                           FactorCase{59, 2}, FactorCase{60, 3},
                                           FactorCase{299, 10}, FactorCase{300, 11},
                                           FactorCase{313, 11}));

}  // namespace
}  // namespace cw
