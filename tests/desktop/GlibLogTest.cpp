// The desktop log under the C locale of containers, CI and service managers:
// each line keeps its text, in GLib's line format, with what could drive a
// terminal shown escaped.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <regex>
#include <string>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibLog.h"

namespace pwk {
namespace {

// What the log writes to stderr for one line, stderr being a file meanwhile.
std::string stderrOf(const std::string& line) {
  gchar* made = nullptr;
  const int file = g_file_open_tmp("pwk-log-XXXXXX", &made, nullptr);
  gtk::GCharPtr name(made);
  if (file < 0) return "no file";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  gtk::GlibLog().write(line);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  gchar* text = nullptr;
  g_file_get_contents(name.get(), &text, nullptr, nullptr);
  std::string written = text ? text : "";
  g_free(text);
  ::unlink(name.get());
  return written;
}

TEST(GlibLog, WritesEachLineAsItsUTF8UnderTheCLocale) {
  ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
  struct Case {
    std::string line, shown;
  };
  const Case cases[] = {
      {"有米积分墙已显示", "有米积分墙已显示"},
      {"QQ 登录：“取消” 100%", "QQ 登录：“取消” 100%"},
      {"tab\tand\r\nbreak", "tab\tand\r\nbreak"},
      // A terminal's escape sequences and a bare carriage return, from outside text.
      {"a\x1b[2Jb\rc\x7f", "a\\u001b[2Jb\\u000dc\\u007f"},
      {"bad \xff\xfe byte, cut \xe6\x9c", "bad \\xff\\xfe byte, cut \\xe6\\x9c"},
  };
  const std::regex head("Pellowick-Message: [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}: ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string written = stderrOf(c.line);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(written, m, head) && m.position(0) == 0) << written;
    EXPECT_EQ(written.substr(m.length(0)), c.shown + "\n");
  }
}

}  // namespace
}  // namespace pwk
