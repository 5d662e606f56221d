/*
 * Delivers named notices to weakly held observers, matching name and an optional sender, and keys
 * each registration by the observer's address for removal by raw pointer.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace pwk {

void NotificationCenter::addObserver(std::weak_ptr<const void> observer, const std::string& name,
                                     Handler handler, const void* sender) {
  // Key taken while alive; an expired observer gives a null key.
  const void* key = observer.lock().get();
  entries_.push_back({std::move(observer), key, name, sender, std::move(handler)});
}

void NotificationCenter::removeObserver(const void* observer) {
  std::erase_if(entries_, [observer](const Entry& e) { return e.key == observer; });
}

void NotificationCenter::postNotification(const std::string& name, const void* sender) {
  std::erase_if(entries_, [](const Entry& e) { return e.observer.expired(); });
  // Handlers may add or remove observers while we deliver.
  auto snapshot = entries_;
  Notification notification{name, sender};
  for (auto& entry : snapshot) {
    if (entry.name != name) continue;
    if (entry.sender && entry.sender != sender) continue;
    auto alive = entry.observer.lock();
    if (!alive) continue;
    // An earlier handler in this delivery may have removed this observer; only registrations still
    // present are called.
    bool stillRegistered = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.key == entry.key && e.name == entry.name;
    });
    if (stillRegistered) entry.handler(notification);
  }
}

}  // namespace pwk
