#include <gtest/gtest.h>

#include "web/PWKCallbackURL.h"

namespace pwk {
namespace {

struct ParseCase {
  std::string url;
  std::optional<std::string> command;
  BridgeParams params;
};

class CallbackURLParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CallbackURLParse, TakesCommandAndParametersApart) {
  const auto& c = GetParam();
  PWKCallbackURL url(c.url);
  EXPECT_EQ(url.methodName(), c.command);
  EXPECT_EQ(url.methodParams(), c.params);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallbackURLParse,
    testing::Values(
        ParseCase{"pwkcallback://showOfferWall?union=youmi&userid=42", "showOfferWall",
                  {{"union", "youmi"}, {"userid", "42"}}},
        ParseCase{"pwkcallback://refresh", "refresh", {}},
        ParseCase{"pwkcallback://refresh/", "refresh", {}},
        ParseCase{"pwkcallback://refresh/x", "refresh", {}},
        // Without "?" the whole text is the query text.
        ParseCase{"pwkcallback://x/a=b", "x", {{"pwkcallback://x/a", "b"}}},
        ParseCase{"pwkcallback://x?a=1&a=2", "x", {{"a", "2"}}},
        ParseCase{"pwkcallback://x?&&a=1&", "x", {{"a", "1"}}},
        ParseCase{"pwkcallback://x?a", "x", {}},
        ParseCase{"pwkcallback://x?=v", "x", {{"", "v"}}},
        ParseCase{"pwkcallback://x?a=", "x", {{"a", ""}}},
        ParseCase{"pwkcallback://x?a=b=c&d==e", "x", {{"a", "b=c"}, {"d", "=e"}}},
        ParseCase{"pwkcallback://x?k=v#top", "x", {{"k", "v#top"}}},
        ParseCase{"pwkcallback://x?k=a?b", "x", {{"k", "a?b"}}},
        ParseCase{"pwkcallback://copyLink?text=a%20b+c", "copyLink", {{"text", "a%20b+c"}}},
        ParseCase{"pwkcallback://ShowOfferWall?union=youmi", "ShowOfferWall", {{"union", "youmi"}}},
        // User information and port are not part of the command.
        ParseCase{"pwkcallback://u:p@cmd:80?a=1", "cmd", {{"a", "1"}}},
        // No host: no command.
        ParseCase{"pwkcallback:refresh", std::nullopt, {}},
        ParseCase{"pwkcallback://?a=1", std::nullopt, {{"a", "1"}}}));

TEST(CallbackURL, GetParamNamedIsCaseSensitive) {
  PWKCallbackURL url("pwkcallback://copyLink?text=hi");
  EXPECT_EQ(url.getParamNamed("text"), "hi");
  EXPECT_EQ(url.getParamNamed("Text"), std::nullopt);
}

struct DecodeCase {
  std::string in;
  std::optional<std::string> out;
};

class URLDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(URLDecode, DecodesStrictlyAsUTF8) { EXPECT_EQ(URLDecodedString(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Table, URLDecode,
    testing::Values(DecodeCase{"a%20b+c", "a b+c"},
                    DecodeCase{"%E4%BD%A0%E5%A5%BD", "\u4F60\u597D"},
                    DecodeCase{"%e4%bd%a0", "\u4F60"},
                    DecodeCase{"plain", "plain"},
                    DecodeCase{"", ""},
                    DecodeCase{"x%3Dy", "x=y"},
                    DecodeCase{"\u4F60%21", "\u4F60!"},
                    DecodeCase{"100%", std::nullopt},
                    DecodeCase{"%zz", std::nullopt},
                    DecodeCase{"%4", std::nullopt},
                    DecodeCase{"%C3", std::nullopt},
                    // A run is read whole: a character split by plain text is invalid.
                    DecodeCase{"%E4%BDx%A0", std::nullopt},
                    DecodeCase{"%C0%AF", std::nullopt},       // overlong
                    DecodeCase{"%ED%A0%80", std::nullopt},    // surrogate
                    DecodeCase{"%F4%90%80%80", std::nullopt}  // past U+10FFFF
                    ));

}  // namespace
}  // namespace pwk
