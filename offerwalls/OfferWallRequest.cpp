/*
 * Holds the steps shared by the page's wall and interstitial requests: turning a bridge request
 * into a network and user id, the Yijifen settings, the Yijifen interstitial's picture frame, and
 * a navigation-stack check for host screens. loadOfferWall and showOfferWall both begin with the
 * network lookup, which writes the process's user id as a side effect.
 */
#include "offerwalls/OfferWallRequest.h"

#include <array>
#include <utility>

#include "app/Process.h"
#include "config/Config.h"
#include "platform/NavigationController.h"
#include "web/PWKWebViewController.h"

namespace pwk {

namespace {

// The table is scanned front to back. Keys match exactly, case included, so "Duomob" finds
// nothing.
constexpr std::array<std::pair<const char*, OfferWallNetwork>, 13> kNetworkKeys{{
    {"duomob", OfferWallNetwork::Domob},
    {"youmi", OfferWallNetwork::YouMi},
    {"dianru", OfferWallNetwork::DianRu},
    {"waps", OfferWallNetwork::Waps},
    {"yijifen", OfferWallNetwork::Yijifen},
    {"miidi", OfferWallNetwork::Miidi},
    {"limei", OfferWallNetwork::Limei},
    {"guomob", OfferWallNetwork::GuoMob},
    {"baidu", OfferWallNetwork::Baidu},
    {"winads", OfferWallNetwork::Winads},
    {"adwo", OfferWallNetwork::Adwo},
    {"cocounion", OfferWallNetwork::PunchBox},
    {"dianle", OfferWallNetwork::DianJoy},
}};

std::optional<std::string> param(const BridgeParams& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<OfferWallNetwork> beginOfferWallRequest(const BridgeParams& params) {
  const auto key = param(params, "union");
  // The user id is written before the key is checked. A request without a known network still
  // replaces the stored user id, and clears it when "userid" is absent.
  Process::current().gOfferWallUserId = param(params, "userid");
  if (!key) return std::nullopt;
  for (const auto& [name, network] : kNetworkKeys) {
    if (*key == name) return network;
  }
  return std::nullopt;
}

void applyYijifenSettings(const OptionalText& userId) {
  auto& settings = *platform().offerWalls.yijifenSettings;
  settings.setAppId(config::yijifenAppId());
  settings.setDeveloperId(config::yijifenDeveloperId());
  settings.setAppKey(config::yijifenAppKey());
  settings.setChannel("app store");
  // The second setDeveloperId replaces the configured one, so the order of these calls decides
  // what stays.
  settings.setDeveloperId(userId);
  settings.setCooperationInfo(userId);
}

std::optional<InterstitialGeometry> yijifenInterstitialGeometry(Idiom idiom,
                                                                InterfaceOrientation orientation) {
  const bool phone = idiom == Idiom::Phone;
  switch (orientation) {
    case InterfaceOrientation::LandscapeLeft:
    case InterfaceOrientation::LandscapeRight:
      // A phone in either landscape orientation gets {70, 20, 300, 270} with "Landscape"; any
      // other idiom gets the larger frame.
      return InterstitialGeometry{phone ? Rect{70, 20, 300, 270} : Rect{250, 100, 600, 540}, "Landscape"};
    case InterfaceOrientation::Portrait:
    case InterfaceOrientation::PortraitUpsideDown:
      return InterstitialGeometry{phone ? Rect{20, 70, 270, 300} : Rect{80, 260, 540, 600}, "Portrait"};
    default:
      return std::nullopt;
  }
}

bool hostScreenUncoversPage(const ViewController& host) {
  auto nav = host.navigationController();
  if (!nav) return false;
  const auto& stack = nav->viewControllers();
  // True only for a stack like [page, host]. For [page, hostA, hostB] checked on hostB, the screen
  // below is hostA, not a page, so the result is false. A host that is not on top is false too.
  return stack.size() >= 2 && stack.back().get() == &host &&
         std::dynamic_pointer_cast<PWKWebViewController>(stack[stack.size() - 2]) != nullptr;
}

}  // namespace pwk
