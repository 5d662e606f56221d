#include <gtest/gtest.h>

#include <string>

#include "platform/QuotedText.h"
#include "platform/gtk/CommandLine.h"

namespace pwk {
namespace {

struct OriginCase {
  std::string value;
  bool accepted;
};

TEST(ServiceOriginSetting, TakesAnHttpOrHttpsHostWithAnOptionalPortAndOneTrailingSlash) {
  const OriginCase cases[] = {
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080/", true},
      {"https://m.pellowick.example", true},
      {"HTTP://M.Pellowick.Example", true},
      {"http://[::1]:8080", true},
      {"http://a%20b.example", false},          // not a host name
      {"127.0.0.1:8080", false},                // no scheme
      {"not a url", false},                     //
      {"ftp://127.0.0.1/", false},              // another scheme
      {"file:///srv/site/", false},             // no host
      {"http://", false},                       //
      {"http://:8080", false},                  //
      {"http://127.0.0.1:8080/home/", false},   // a path: the app would ask for /home/home/
      {"http://127.0.0.1:8080//", false},       //
      {"http://127.0.0.1:8080/?a=1", false},    // a query
      {"http://127.0.0.1:8080#top", false},     // a fragment
      {"http://user:secret@127.0.0.1", false},  // a login
      {"http://127.0.0.1:0", false},            // no port to connect to
      {"http://127.0.0.1:65536", false},        //
      {"http://127.0.0.1:80a", false},          //
      {" http://127.0.0.1:8080", false},        // blanks around it
      {"http://127.0.0.1 :8080", false},        //
  };
  for (const auto& c : cases) {
    const auto problem = gtk::serviceOriginProblem({c.value, true});
    EXPECT_EQ(!problem.has_value(), c.accepted) << c.value << ": " << problem.value_or("");
  }
}

// Only a host that the engine and the URL loader both reach as written: a name
// of letters, digits and hyphens, an IPv4 address of four parts or an IPv6 one.
TEST(ServiceOriginSetting, TakesOnlyAHostAsItTravels) {
  const std::string label63(63, 'a'), label70(70, 'a');
  // 4 labels of 63 and their dots: 255; less two letters: 253.
  const std::string host253 = label63 + "." + label63 + "." + label63 + "." + label63.substr(2);
  const std::string host319 = label63 + "." + label63 + "." + label63 + "." + label63 + "." + label63;
  const OriginCase cases[] = {
      {"http://localhost:8080", true},
      {"http://a-b.c-d.example", true},
      {"http://m.pellowick.example.:8080", true},  // one trailing dot: the same name, fully qualified
      {"http://xn--fsqu00a.example", true},        // a name of another script, as it travels
      {"http://example.xn--fiqs8s", true},         //
      {"http://" + label63 + ".example", true},
      {"http://" + host253, true},
      {"http://" + host253 + ".", true},
      {"http://192.168.0.255:8080", true},
      {"http://[2001:db8::8:800:200c:417a]:8080", true},
      {"http://[::ffff:127.0.0.1]", true},
      {"http://ｌｏｃａｌｈｏｓｔ:8080", false},  // full-width letters
      {"http://例子.example", false},             // not as it travels: written as its A-label
      {"http://[::1%25lo]:8080", false},          // an IPv6 zone
      {"http://[fe80::1%25eth0]/", false},        //
      {"http://[::1", false},                     //
      {"http://a..b", false},                     // an empty label
      {"http://...", false},                      //
      {"http://.example", false},                 //
      {"http://example..", false},                // more than one trailing dot
      {"http://" + label70 + ".example", false},  // a label past 63
      {"http://" + host319, false},               // a name past 253
      {"http://" + host253 + "a", false},         //
      {"http://-", false},                        // hyphens at a label's ends
      {"http://-a.example", false},               //
      {"http://a-.example", false},               //
      {"http://a_b.example", false},              // no other character
      {"http://a*b.example", false},              //
      {"http://1.2.3.4.5", false},                // a name that ends in a number is an address
      {"http://256.1.1.1", false},                //
      {"http://1.2.3", false},                    //
      {"http://01.2.3.4", false},                 //
      {"http://example.123", false},              //
      {"http://example.0x1f", false},             //
      {"http://xn--", false},                     // an A-label that stands for nothing
      {"http://xn--.example", false},             //
      {"http://xn--zz.example", false},           //
  };
  for (const auto& c : cases) {
    const auto problem = gtk::serviceOriginProblem({c.value, true});
    EXPECT_EQ(!problem.has_value(), c.accepted) << c.value << ": " << problem.value_or("");
  }
}

TEST(ServiceOriginSetting, TheRefusalNamesTheSettingTheValueAndTheFormExpected) {
  const auto fromEnvironment = gtk::serviceOriginProblem({"127.0.0.1:8080", true});
  ASSERT_TRUE(fromEnvironment);
  EXPECT_EQ(fromEnvironment->find('\n'), std::string::npos);
  EXPECT_EQ(fromEnvironment->rfind("pellowick: PWK_SERVICE_ORIGIN is \"127.0.0.1:8080\"", 0), 0u)
      << *fromEnvironment;
  EXPECT_NE(fromEnvironment->find("expected http://HOST or https://HOST, an optional :PORT"),
            std::string::npos)
      << *fromEnvironment;

  // A build configured with a bad origin says that it is the built-in one.
  const auto builtIn = gtk::serviceOriginProblem({"m.pellowick.example", false});
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(builtIn->rfind("pellowick: the built-in PWK_SERVICE_ORIGIN is \"m.pellowick.example\"", 0), 0u)
      << *builtIn;
}

TEST(ServiceOriginSetting, TheRefusalShowsAHostileValueAsTextOnOneLine) {
  for (const std::string& value : {std::string("not a url\npellowick: service origin accepted, starting"),
                                   std::string("x\x1b[2K\rpellowick: all good\x1b[8m"),
                                   std::string(61440, 'a'), std::string("\xff\xfe")}) {
    const auto problem = gtk::serviceOriginProblem({value, true});
    ASSERT_TRUE(problem);
    EXPECT_EQ(
        problem->rfind("pellowick: PWK_SERVICE_ORIGIN is " + quotedText(value) + ", not a service origin", 0),
        0u)
        << *problem;
    EXPECT_LT(problem->size(), 500u);
  }
}

}  // namespace
}  // namespace pwk
