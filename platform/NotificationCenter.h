#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pwk {

struct Notification {
  std::string name;
  const void* sender = nullptr;
};

// Observers are held weakly: a released observer is never called.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // sender nullptr: from any sender.
  void addObserver(std::weak_ptr<const void> observer, const std::string& name, Handler handler,
                   const void* sender = nullptr);
  // Removes every registration of the observer.
  void removeObserver(const void* observer);
  void postNotification(const std::string& name, const void* sender);

 private:
  struct Entry {
    std::weak_ptr<const void> observer;
    const void* key;
    std::string name;
    const void* sender;
    Handler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace pwk
