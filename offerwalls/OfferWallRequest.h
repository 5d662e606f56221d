#pragma once

#include <optional>
#include <string>

#include "platform/Device.h"
#include "platform/Geometry.h"
#include "platform/OfferWallClients.h"
#include "platform/ViewController.h"
#include "web/PWKCallbackURL.h"

namespace pwk {

// The thirteen networks in the order their keys are compared.
enum class OfferWallNetwork {
  Domob,
  YouMi,
  DianRu,
  Waps,
  Yijifen,
  Miidi,
  Limei,
  GuoMob,
  Baidu,
  Winads,
  Adwo,
  PunchBox,
  DianJoy,
};

// What opens every wall request: the request's user id, undecoded, becomes the
// process's offer-wall user id (absent without one), then the "union" key picks
// the network; nothing when it names none.
std::optional<OfferWallNetwork> beginOfferWallRequest(const BridgeParams& params);

// The Yijifen user-message settings that both the wall and the interstitial
// preparations make, in their order: the user id ends up as the developer id.
void applyYijifenSettings(const OptionalText& userId);

// Where the Yijifen interstitial lays its picture, by idiom and orientation.
struct InterstitialGeometry {
  Rect pictureFrame;
  std::string orientation;  // "Landscape" or "Portrait"
};
std::optional<InterstitialGeometry> yijifenInterstitialGeometry(Idiom idiom,
                                                                InterfaceOrientation orientation);

// Whether a host screen, on top of its stack, uncovers a page when it goes:
// the page that asked for its wall, whose bar the screen's close gives back.
// Under it may lie another host screen instead (a burst of shows pushes
// both), which asked for nothing: its bar is left as it is.
bool hostScreenUncoversPage(const ViewController& host);

}  // namespace pwk
