#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "config/Config.h"
#include "platform/Application.h"
#include "platform/gtk/AppSession.h"
#include "platform/gtk/CommandLine.h"
#include "platform/gtk/GObjectPtr.h"

namespace pwk {

namespace {

struct Running {
  gtk::AppSession::MakeDelegate makeDelegate;
  std::unique_ptr<gtk::AppSession> session;
};

gboolean onMainWindowDelete(GtkWidget*, GdkEvent*, gpointer app) {
  // Quitting lets the session release the pages before their window goes.
  g_application_quit(G_APPLICATION(app));
  return TRUE;
}

// Runs in every start, after the options are read and before anything is
// registered or shown: a start with a setting it cannot use ends here.
gint onHandleLocalOptions(GApplication*, GVariantDict*, gpointer) {
  if (auto problem = gtk::serviceOriginProblem(config::serviceOriginSetting())) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 2;
  }
  return -1;
}

void onStartup(GApplication* app, gpointer data) {
  auto* running = static_cast<Running*>(data);
  running->session = std::make_unique<gtk::AppSession>(GTK_APPLICATION(app), running->makeDelegate);
  running->session->process().platform().log->write("service origin: " + config::serviceOrigin());
  g_signal_connect(running->session->platform().window().window(), "delete-event",
                   G_CALLBACK(onMainWindowDelete), app);
}

void onActivate(GApplication*, gpointer data) {
  auto* running = static_cast<Running*>(data);
  if (running->session) running->session->launch();
}

void onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
  auto* running = static_cast<Running*>(data);
  if (!running->session) return;
  running->session->launch();
  for (gint i = 0; i < count; ++i) {
    gtk::GCharPtr uri(g_file_get_uri(files[i]));
    if (uri) running->session->openURL(uri.get());
  }
}

void onShutdown(GApplication*, gpointer data) { static_cast<Running*>(data)->session.reset(); }

}  // namespace

int UIApplicationMain(int argc, char** argv,
                      std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate) {
  Running running{std::move(makeDelegate), nullptr};
  // One instance per session: a second invocation hands its URLs to the
  // running one and exits.
  gtk::GObjectPtr<GtkApplication> app(
      gtk_application_new("com.pellowick.pellowick", G_APPLICATION_HANDLES_OPEN));
  gtk::describeCommandLine(G_APPLICATION(app.get()));
  g_signal_connect(app.get(), "handle-local-options", G_CALLBACK(onHandleLocalOptions), nullptr);
  g_signal_connect(app.get(), "startup", G_CALLBACK(onStartup), &running);
  g_signal_connect(app.get(), "activate", G_CALLBACK(onActivate), &running);
  g_signal_connect(app.get(), "open", G_CALLBACK(onOpen), &running);
  g_signal_connect(app.get(), "shutdown", G_CALLBACK(onShutdown), &running);
  int status = g_application_run(G_APPLICATION(app.get()), argc, argv);
  running.session.reset();
  return status;
}

}  // namespace pwk
