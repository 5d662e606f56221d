// The desktop entry: the system opens the QQ and WeChat clients' return URLs
// with this app because the entry claims their schemes.
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "config/Config.h"

namespace pwk {
namespace {

TEST(DesktopEntry, ClaimsTheReturnSchemesOfQQAndWeChatAndTakesURLs) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> entry(g_key_file_new(), g_key_file_unref);
  ASSERT_TRUE(g_key_file_load_from_file(entry.get(), PWK_DESKTOP_ENTRY, G_KEY_FILE_NONE, nullptr))
      << PWK_DESKTOP_ENTRY;
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  std::set<std::string> types;
  gsize count = 0;
  if (gchar** listed =
          g_key_file_get_string_list(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE, &count, nullptr)) {
    for (gsize i = 0; i < count; ++i) types.insert(listed[i]);
    g_strfreev(listed);
  }
  EXPECT_EQ(types, (std::set<std::string>{"x-scheme-handler/tencent" + config::qqAppId(),
                                          "x-scheme-handler/" + config::weixinAppId()}));
  // "%U": the system passes the URL to pellowick, which hands it to the
  // running app. The build tree's entry names the program built beside it
  // (the installed one is checked by installing).
  gchar* exec = g_key_file_get_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
  gchar* folder = g_path_get_dirname(PWK_DESKTOP_ENTRY);
  EXPECT_EQ(std::string(exec ? exec : ""), std::string(folder) + "/pellowick %U");
  g_free(folder);
  g_free(exec);
}

}  // namespace
}  // namespace pwk
