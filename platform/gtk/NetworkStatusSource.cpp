/*
 * Works out the network status the app sees from one of three places, picked once at construction.
 * PWK_TEST_NETWORK may hold "online", "offline" or "metered", or an absolute path to a file that
 * is read again on every change; otherwise GLib's default network monitor decides. Listeners are
 * called only when the status differs from the last one told, and force() sets it directly.
 */
#include "platform/gtk/NetworkStatusSource.h"

#include <cstdlib>
#include <vector>

#include "platform/Reachability.h"

namespace pwk::gtk {

NetworkStatusSource::NetworkStatusSource() {
  const char* test = std::getenv("PWK_TEST_NETWORK");
  std::string value = test ? test : "";
  // Trailing newlines, spaces and carriage returns are dropped first, so "metered\n" counts. An
  // empty or unknown value that is not an absolute path falls to the monitor.
  if (auto status = parse(value)) {
    forced_ = status;
  } else if (!value.empty() && value[0] == '/') {
    file_ = value;
    // The status is NotReachable until the file holds a known word. A missing file or unknown text
    // keeps the last status.
    forced_ = NotReachable;
    readFile();
    GObjectPtr<GFile> file(g_file_new_for_path(file_.c_str()));
    fileMonitor_.reset(g_file_monitor_file(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
    if (fileMonitor_) {
      // At most one change event every 50 ms.
      g_file_monitor_set_rate_limit(fileMonitor_.get(), 50);
      g_signal_connect(fileMonitor_.get(), "changed", G_CALLBACK(onFileChanged), this);
    }
  } else {
    // GLib's shared monitor is not owned here; the destructor only disconnects its handlers.
    monitor_ = g_network_monitor_get_default();
    g_signal_connect(monitor_, "network-changed", G_CALLBACK(onNetworkChanged), this);
    g_signal_connect(monitor_, "notify::network-metered", G_CALLBACK(onMeteredChanged), this);
  }
  // The baseline the first change is compared against.
  lastStatus_ = status();
}

NetworkStatusSource::~NetworkStatusSource() {
  if (monitor_) g_signal_handlers_disconnect_by_data(monitor_, this);
  if (fileMonitor_) {
    g_signal_handlers_disconnect_by_data(fileMonitor_.get(), this);
    g_file_monitor_cancel(fileMonitor_.get());
  }
}

std::optional<int> NetworkStatusSource::parse(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == '\r')) t.pop_back();
  if (t == "online") return ReachableViaWiFi;
  if (t == "offline") return NotReachable;
  if (t == "metered") return ReachableViaWWAN;
  return std::nullopt;
}

int NetworkStatusSource::status() const {
  if (forced_) return *forced_;
  // Reached only in monitor mode, because the other two modes always set forced_.
  if (!g_network_monitor_get_network_available(monitor_)) return NotReachable;
  return g_network_monitor_get_network_metered(monitor_) ? ReachableViaWWAN : ReachableViaWiFi;
}

void NetworkStatusSource::force(int status) {
  forced_ = status;
  notify();
}

int NetworkStatusSource::addListener(Listener listener) {
  int id = nextId_++;
  listeners_[id] = std::move(listener);
  return id;
}

void NetworkStatusSource::removeListener(int id) { listeners_.erase(id); }

void NetworkStatusSource::notify() {
  int now = status();
  // GNetworkMonitor also signals changes of routes that leave the status as
  // it was; those are no news to the app.
  if (now == lastStatus_) return;
  lastStatus_ = now;
  // Ids are copied first and each is looked up again, since a listener may add or remove listeners
  // while they are being called.
  std::vector<int> ids;
  for (auto& [id, _] : listeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    auto listener = it->second;  // a listener may remove itself
    listener();
  }
}

void NetworkStatusSource::readFile() {
  gchar* data = nullptr;
  if (!g_file_get_contents(file_.c_str(), &data, nullptr, nullptr)) return;
  GCharPtr owned(data);
  if (auto status = parse(data)) forced_ = status;
}

void NetworkStatusSource::onNetworkChanged(GNetworkMonitor*, gboolean, gpointer data) {
  static_cast<NetworkStatusSource*>(data)->notify();
}

void NetworkStatusSource::onMeteredChanged(GObject*, GParamSpec*, gpointer data) {
  static_cast<NetworkStatusSource*>(data)->notify();
}

void NetworkStatusSource::onFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
  auto* self = static_cast<NetworkStatusSource*>(data);
  self->readFile();
  self->notify();
}

}  // namespace pwk::gtk
