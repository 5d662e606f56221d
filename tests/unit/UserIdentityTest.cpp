/*
 * Tests PWKUser, the process-wide shared user. It makes an uppercase UUID device id once, keeps it
 * in the keychain, and reuses any stored non-empty value as it is. It reads a promotion id from
 * the bundle's sourceid.dat through trimmedUTF8, and takes the leading number of the system
 * version once, when the shared user is made. Each FreshProcess gives a new shared user working
 * against its own platform.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/TestPlatform.h"
#include "user/PWKUser.h"

namespace pwk {
namespace {

using test::FreshProcess;

// Keychain service and account under which the device id is stored.
const std::pair<std::string, std::string> kItem{"com.pellowick.pellowick", "user"};

bool looksLikeUpperUUID(const std::string& s) {
  // Eight, four, four, four and twelve uppercase hex digits joined by hyphens; lowercase letters
  // fail the match.
  return std::regex_match(s, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
}

TEST(DeviceId, IsMadeOnceAndKeptInTheKeychain) {
  FreshProcess p;
  auto id = PWKUser::sharedUser()->getUUID();
  ASSERT_TRUE(id);
  EXPECT_TRUE(looksLikeUpperUUID(*id)) << *id;
  EXPECT_EQ(p.t.keychain->items.at(kItem), *id);
  // Later calls in the process do not touch the keychain again.
  const int reads = p.t.keychain->reads;
  // The id is cached in the shared user, so the read count stays where it was.
  EXPECT_EQ(PWKUser::sharedUser()->getUUID(), id);
  EXPECT_EQ(p.t.keychain->reads, reads);
  EXPECT_EQ(p.t.log->lines, std::vector<std::string>{});
}

TEST(DeviceId, StoredTextIsUsedUnchangedAndEmptyCountsAsNone) {
  FreshProcess p;
  p.t.keychain->items[kItem] = "not a uuid";
  EXPECT_EQ(PWKUser::sharedUser()->getUUID(), "not a uuid");

  FreshProcess q;
  // An empty stored value counts as absent, so a new id is made and overwrites it in q's keychain.
  q.t.keychain->items[kItem] = "";
  auto id = PWKUser::sharedUser()->getUUID();
  ASSERT_TRUE(id);
  EXPECT_TRUE(looksLikeUpperUUID(*id));
  EXPECT_EQ(q.t.keychain->items.at(kItem), *id);
}

TEST(DeviceId, AFailedWriteKeepsTheIdForThisProcessOnlyAndSaysSo) {
  FreshProcess p;
  p.t.keychain->failWrites = true;
  auto first = PWKUser::sharedUser()->getUUID();
  ASSERT_TRUE(first);
  EXPECT_EQ(PWKUser::sharedUser()->getUUID(), first);
  EXPECT_TRUE(p.t.keychain->items.empty());
  // A freshly made UUID differs from the kept one, so the second call returned the cached id
  // rather than a new one.
  EXPECT_NE(makeUUIDString(), first);
  // Once, with where and why, and without the id.
  EXPECT_EQ(p.t.log->lines, std::vector<std::string>{"device id not saved (" +
                                                     std::string(test::TestKeychain::kWriteFailure) +
                                                     "): a new device id at the next start"});
}

TEST(DeviceId, AFreshProcessStartsWithAFreshUserObject) {
  std::shared_ptr<PWKUser> first;
  {
    FreshProcess p;
    first = PWKUser::sharedUser();
    EXPECT_EQ(PWKUser::sharedUser(), first);
  }
  FreshProcess q;
  // Leaving p's scope ended that process state, so q's shared user is a new object.
  EXPECT_NE(PWKUser::sharedUser(), first);
}

struct TrimCase {
  std::string in;
  std::optional<std::string> out;
};
class PromotionTrim : public testing::TestWithParam<TrimCase> {};

// trimmedUTF8 returns nullopt for input that is not valid UTF-8, and otherwise strips leading and
// trailing whitespace as the platform defines it.
TEST_P(PromotionTrim, TrimsThePlatformWhitespaceSet) {
  EXPECT_EQ(trimmedUTF8(GetParam().in), GetParam().out);
}

// An unfinished multibyte sequence at the end, as in "ab\xC3", is invalid UTF-8 and yields nullopt
// just as stray bytes do.
INSTANTIATE_TEST_SUITE_P(Table, PromotionTrim,
                         testing::Values(TrimCase{"code42\n", "code42"},
                                         TrimCase{"\r\n\t code 42 \x0B\x0C", "code 42"}, TrimCase{"", ""},
                                         TrimCase{" \n\n ", ""},
                                         // U+00A0, U+3000 (space separators), U+0085, U+2028, U+2029
                                         TrimCase{"\u00A0\u3000x\u0085\u2028\u2029", "x"},
                                         // Not whitespace: zero-width space stays.
                                         TrimCase{"\u200Bx", "\u200Bx"}, TrimCase{"\xFF\xFE", std::nullopt},
                                         TrimCase{"ab\xC3", std::nullopt}));

TEST(PromotionId, ReadFromTheBundleFile) {
  FreshProcess p;
  auto user = PWKUser::sharedUser();
  user->initTuiguangID();
  EXPECT_EQ(user->tuiguangID(), std::nullopt) << "no file: absent";

  p.t.bundle->addResource("sourceid.dat", " promo 7\n");
  // Each call re-reads the file, so a resource added later is picked up; " promo 7\n" trims to
  // "promo 7" with the inner space kept.
  user->initTuiguangID();
  EXPECT_EQ(user->tuiguangID(), "promo 7");

  // Overwrites the file at its bundle path with a byte that is not UTF-8.
  p.t.bundle->files["/bundle/sourceid.dat"] = "\xFF";
  user->initTuiguangID();
  EXPECT_EQ(user->tuiguangID(), std::nullopt) << "not UTF-8: absent";
}

TEST(PromotionId, AnUnreadableFileLeavesItAsItWas) {
  FreshProcess p;
  p.t.bundle->addUnreadableResource("sourceid.dat");
  auto user = PWKUser::sharedUser();
  user->initTuiguangID();
  // An unreadable file leaves the previous value, which here is still the initial absent one.
  EXPECT_EQ(user->tuiguangID(), std::nullopt);
}

TEST(SystemVersion, LeadingNumberReadOnce) {
  const std::pair<std::string, float> cases[] = {{"7.1.2", 7.1f},   {"8.0", 8.0f}, {"7", 7.0f}, {"12", 12.0f},
                                                 {"6.1beta", 6.1f}, {"x7", 0.0f},  {"", 0.0f}};
  for (const auto& [text, expected] : cases) {
    FreshProcess p;
    p.t.device->version = text;
    auto user = PWKUser::sharedUser();
    // The version was read when the shared user was made, so this later change to "99" must not
    // show; "7.1.2" reads up to its second dot as 7.1, and "x7" has no leading number, giving 0.
    p.t.device->version = "99";
    EXPECT_FLOAT_EQ(PWKUser::sharedUser()->systemVersion(), expected) << text;
  }
}

}  // namespace
}  // namespace pwk
