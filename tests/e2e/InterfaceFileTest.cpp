/*
 * Builds views from GtkBuilder interface files through a folder bundle and checks how actions are
 * tied to the file's signal handlers. The first test loads the app's own bundle, clicks each
 * button and compares the recorded handler names and senders. The second test writes its own file
 * with one misspelled handler and expects the build to fail with an exact error. Both tests share
 * one probe: every recorded action holds a copy of a counter pointer, so once the views are
 * dropped, a use count of one shows that no action is still held.
 */
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/BuilderView.h"
#include "platform/gtk/FolderBundle.h"
#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

using Ran = std::vector<std::pair<std::string, std::shared_ptr<View>>>;

// Each action captures a copy of `token`, so its use count exceeds one while any action is alive;
// `ran` is captured by reference and must outlive every action.
InterfaceActions recordingActions(Ran& ran, const std::shared_ptr<int>& token) {
  InterfaceActions actions;
  for (const char* handler : {"getSyncClicked", "getAsyncClicked", "postSyncClicked", "postAsyncClicked"}) {
    actions[handler] = [&ran, handler, token](const std::shared_ptr<View>& sender) {
      ran.emplace_back(handler, sender);
    };
  }
  return actions;
}

// GtkBuilder reads the app's own file: the buttons are there with their
// labels, a click runs the action the file names with the button as sender,
// and dropping the view lets go of every action.
TEST(DesktopInterfaceFile, TheTestScreensButtonsRunTheirActions) {
  gtk::FolderBundle bundle(buildBundle());
  Ran ran;
  auto token = std::make_shared<int>(0);
  {
    auto made =
        gtk::makeViewFromInterfaceFile(bundle, "HttpTestViewController", recordingActions(ran, token));
    ASSERT_TRUE(made.view) << made.error;
    EXPECT_TRUE(GTK_IS_BOX(gtk::widgetOf(*made.view)));
    const std::pair<const char*, const char*> buttons[] = {{"getSyncButton", "GET (sync)"},
                                                           {"getAsyncButton", "GET (async)"},
                                                           {"postSyncButton", "POST (sync)"},
                                                           {"postAsyncButton", "POST (async)"}};
    Ran expected;
    for (const auto& [id, label] : buttons) {
      auto view = made.objects.at(id);
      GtkWidget* widget = gtk::widgetOf(*view);
      ASSERT_TRUE(GTK_IS_BUTTON(widget)) << id;
      EXPECT_EQ(gtk_widget_get_parent(widget), gtk::widgetOf(*made.view)) << id;
      EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget)), label);
      gtk_button_clicked(GTK_BUTTON(widget));
      // Derives the handler from the id: in "getSyncButton", "Button" is found at 7, and replacing
      // those 6 letters gives "getSyncClicked".
      expected.emplace_back(std::string(id).replace(std::string(id).find("Button"), 6, "Clicked"), view);
    }
    EXPECT_EQ(ran, expected);
    // Drops the recorded senders, so they do not keep the file's objects alive past this scope.
    ran.clear();
  }
  EXPECT_EQ(token.use_count(), 1) << "the file's objects or their handlers outlived the view";
}

TEST(DesktopInterfaceFile, AnUnknownHandlerIsReportedAndNothingIsMade) {
  gtk::GCharPtr folder(g_dir_make_tmp("pwk-ui-XXXXXX", nullptr));
  const std::string file = std::string(folder.get()) + "/Screen.ui";
  const std::string ui = R"(<interface>
  <object class="GtkBox" id="view">
    <child><object class="GtkButton" id="first"><signal name="clicked" handler="getSyncClicked"/></object></child>
    <child><object class="GtkButton" id="second"><signal name="clicked" handler="getSyncClickd"/></object></child>
  </object>
</interface>)";
  // A length of -1 makes GLib write up to the string's terminating NUL.
  ASSERT_TRUE(g_file_set_contents(file.c_str(), ui.c_str(), -1, nullptr));
  gtk::FolderBundle bundle(folder.get());
  Ran ran;
  auto token = std::make_shared<int>(0);

  // Only the second button's handler is misspelled, yet the build fails as a whole and the first
  // button's valid handler is not connected either.
  auto made = gtk::makeViewFromInterfaceFile(bundle, "Screen", recordingActions(ran, token));
  EXPECT_FALSE(made.view);
  EXPECT_TRUE(made.objects.empty());
  EXPECT_EQ(
      made.error,
      R"(Screen.ui: no action for the handler "getSyncClickd" (clicked of "second"); nothing is connected)");
  EXPECT_EQ(token.use_count(), 1) << "a handler was connected";

  auto missing = gtk::makeViewFromInterfaceFile(bundle, "Nothing", recordingActions(ran, token));
  EXPECT_EQ(missing.error, "Nothing.ui: not in the bundle");
  // The file goes first, because g_rmdir removes only an empty directory.
  g_unlink(file.c_str());
  g_rmdir(folder.get());
}

}  // namespace
}  // namespace pwk::e2e
