#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/QuotedText.h"
#include "platform/RepeatedLines.h"
#include "tests/support/ManualRunLoop.h"
#include "tests/support/TestPlatform.h"

namespace pwk {
namespace {

TEST(QuotedText, EscapesWhatWouldActOnTheLineAndKeepsTheRestAsWritten) {
  struct Case {
    std::string value, quoted;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/", "\"http://127.0.0.1:8080/\""},
      {"", "\"\""},
      {"邀请 PW42 ✓", "\"邀请 PW42 ✓\""},  // text of any language stays readable
      {"not a url\npellowick: service origin accepted", "\"not a url\\npellowick: service origin accepted\""},
      {"x\x1b[2K\rpellowick: all good\x1b[8m", "\"x\\x1b[2K\\rpellowick: all good\\x1b[8m\""},
      {"a\tb\x7f\x01", "\"a\\tb\\x7f\\x01\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},  // the quotes stay the value's bounds
      {"\xc2\x9b"
       "31m",
       "\"\\u009b31m\""},  // a C1 control: CSI on some terminals
      {"a\xe2\x80\xa8"
       "b",
       "\"a\\u2028b\""},  // a line separator
      {"\xe2\x80\xae"
       "gnp.exe",
       "\"\\u202egnp.exe\""},                                    // a right-to-left override
      {"\xff\xfe ok \xe4\xbd", "\"\\xff\\xfe ok \\xe4\\xbd\""},  // not UTF-8, and a character cut short
      {"\xc0\xaf", "\"\\xc0\\xaf\""},                            // an overlong "/"
  };
  for (const auto& c : cases) EXPECT_EQ(quotedText(c.value), c.quoted) << c.value;
}

TEST(QuotedText, CutsALongValueAtACharacterAndGivesItsSize) {
  EXPECT_EQ(quotedText(std::string(61440, 'a')), "\"" + std::string(200, 'a') + "…\" (61440 bytes)");
  EXPECT_EQ(quotedText(std::string(200, 'a')), "\"" + std::string(200, 'a') + "\"") << "no cut at the limit";
  EXPECT_EQ(quotedText("abcdef", 4), "\"abcd…\" (6 bytes)");
  // A character that would straddle the limit is left out whole.
  EXPECT_EQ(quotedText("abc邀请", 4), "\"abc…\" (9 bytes)");
  // The limit counts the value's bytes, not its escapes: control bytes cannot
  // stretch the line past four times the limit.
  EXPECT_EQ(quotedText(std::string(1000, '\n'), 3), "\"\\n\\n\\n…\" (1000 bytes)");
}

struct Repeats : testing::Test {
  std::shared_ptr<test::ManualRunLoop> loop = std::make_shared<test::ManualRunLoop>();
  std::shared_ptr<test::TestLog> log = std::make_shared<test::TestLog>();
  std::unique_ptr<RepeatedLines> lines = std::make_unique<RepeatedLines>(loop, log, 5);
  std::vector<std::string>& written() { return log->lines; }
};

TEST_F(Repeats, TheFirstIsWrittenAtOnceAndTheRepeatsAsOneCountWhenTheIntervalEnds) {
  for (int i = 0; i < 2000; ++i) lines->write("refused \"a\"");
  EXPECT_EQ(written(), std::vector<std::string>{"refused \"a\""});
  loop->advance(4.999);
  EXPECT_EQ(written().size(), 1u);
  loop->advance(0.001);
  EXPECT_EQ(written(), (std::vector<std::string>{"refused \"a\"", "refused \"a\", 1999 more times in 5 s"}));

  // Repeats that go on are counted in the next interval, never lost.
  lines->write("refused \"a\"");
  loop->advance(5);
  EXPECT_EQ(written().back(), "refused \"a\", 1 more time in 5 s");
  ASSERT_EQ(written().size(), 3u);

  // An interval with no repeat ends the burst: the next one starts afresh.
  loop->advance(5);
  EXPECT_EQ(written().size(), 3u);
  lines->write("refused \"a\"");
  EXPECT_EQ(written().back(), "refused \"a\"");
  EXPECT_EQ(written().size(), 4u);
}

TEST_F(Repeats, DifferentLinesDoNotHoldEachOtherBack) {
  lines->write("refused \"a\"");
  loop->advance(1);
  lines->write("refused \"b\"");
  lines->write("refused \"a\"");
  lines->write("refused \"b\"");
  lines->write("refused \"b\"");
  EXPECT_EQ(written(), (std::vector<std::string>{"refused \"a\"", "refused \"b\""}));
  loop->advance(4);
  EXPECT_EQ(written().back(), "refused \"a\", 1 more time in 5 s");
  loop->advance(1);
  EXPECT_EQ(written().back(), "refused \"b\", 2 more times in 5 s");
  EXPECT_EQ(written().size(), 4u);
}

TEST_F(Repeats, TheCountOfABurstOutlivesWhatMadeIt) {
  lines->write("refused \"a\"");
  lines->write("refused \"a\"");
  lines.reset();
  loop->advance(5);
  EXPECT_EQ(written(), (std::vector<std::string>{"refused \"a\"", "refused \"a\", 1 more time in 5 s"}));
}

}  // namespace
}  // namespace pwk
