#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/CommandLine.h"

namespace pwk {
namespace {

struct OriginCase {
  const char* value;
  bool accepted;
};

TEST(ServiceOriginSetting, TakesAnHttpOrHttpsHostWithAnOptionalPortAndOneTrailingSlash) {
  const OriginCase cases[] = {
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080/", true},
      {"https://m.pellowick.example", true},
      {"HTTP://M.Pellowick.Example", true},
      {"http://[::1]:8080", true},
      {"http://例子.example", true},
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

}  // namespace
}  // namespace pwk
