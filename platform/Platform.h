#pragma once

#include <memory>

#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/ClientPackages.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Dispatch.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OfferWallClients.h"
#include "platform/Reachability.h"
#include "platform/StatusOverlay.h"
#include "platform/SystemServices.h"
#include "platform/UIFactory.h"
#include "platform/URLEntry.h"
#include "platform/URLLoader.h"
#include "platform/UserDefaults.h"

namespace pwk {

// Everything the app reaches of the platform and of the outside client packages.
struct Platform {
  std::shared_ptr<MainQueue> main;
  std::shared_ptr<GlobalQueue> global;
  std::shared_ptr<Log> log;
  std::shared_ptr<Bundle> bundle;
  std::shared_ptr<Keychain> keychain;
  std::shared_ptr<UserDefaults> defaults;
  std::shared_ptr<Device> device;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<UIFactory> ui;
  std::shared_ptr<Alerts> alerts;
  std::shared_ptr<Pasteboard> pasteboard;
  std::shared_ptr<URLOpener> urlOpener;
  std::shared_ptr<SoundPlayer> sounds;
  std::shared_ptr<MessageComposer> messageComposer;
  std::shared_ptr<URLLoader> urlLoader;
  std::shared_ptr<Reachability> reachability;
  std::shared_ptr<NotificationCenter> notifications = std::make_shared<NotificationCenter>();
  std::shared_ptr<StatisticsReporter> statistics;
  std::shared_ptr<WeixinClient> weixin;

  // Status texts over the last window (QQ login).
  std::shared_ptr<StatusOverlay> statusOverlay;

  // QQ and WeChat: the QQ client's two faces, and where the clients' return
  // URLs come back to the app (the WeChat client is `weixin` above).
  std::shared_ptr<QQLoginService> qqLogin;
  std::shared_ptr<QQMessageInterface> qqMessages;
  std::shared_ptr<URLEntry> urlEntry;

  // Offer walls and interstitials: the process-wide clients and the maker of
  // the per-page ones.
  OfferWallClients offerWalls;
};

}  // namespace pwk
