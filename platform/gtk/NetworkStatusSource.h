#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

// Where the reachability monitors get the network's status: the system's
// GNetworkMonitor, or, for test harnesses only, a status they force.
// PWK_TEST_NETWORK=online|offline fixes it for the whole run; an absolute path
// there names a file holding "online", "offline" or "metered", watched so that
// a test can change the status of a running app. The product never sets it.
// Status values are the monitors': 0 not reachable, 1 reachable, 2 metered.
class NetworkStatusSource {
 public:
  using Listener = std::function<void()>;

  // Reads PWK_TEST_NETWORK.
  NetworkStatusSource();
  ~NetworkStatusSource();
  NetworkStatusSource(const NetworkStatusSource&) = delete;
  NetworkStatusSource& operator=(const NetworkStatusSource&) = delete;

  int status() const;
  // From now on the status is this value, and listeners hear of it (in-process
  // harnesses).
  void force(int status);

  // Listeners run on the main thread after each change of the status.
  int addListener(Listener listener);
  void removeListener(int id);

  // "online" 1, "offline" 0, "metered" 2; nothing for anything else.
  static std::optional<int> parse(const std::string& text);

 private:
  void notify();
  void readFile();
  static void onNetworkChanged(GNetworkMonitor*, gboolean, gpointer);
  static void onMeteredChanged(GObject*, GParamSpec*, gpointer);
  static void onFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer);

  GNetworkMonitor* monitor_ = nullptr;  // the process's default, not ours to free
  std::optional<int> forced_;
  GObjectPtr<GFileMonitor> fileMonitor_;
  std::string file_;
  int lastStatus_ = -1;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace pwk::gtk
