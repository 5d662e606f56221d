#pragma once

#include <string>

// Values compiled in from the CMake cache (see the top-level CMakeLists.txt).
namespace pwk::config {

// The service's origin, e.g. "http://m.pellowick.example". PWK_SERVICE_ORIGIN in
// the environment replaces the compiled-in value so that a built app can be
// pointed at a local copy of the service; a trailing "/" is dropped.
std::string serviceOrigin();
std::string compiledServiceOrigin();
// The service origin as it was set, trailing "/" and all, and whether the
// environment set it: what a check of the setting must name.
struct OriginSetting {
  std::string value;
  bool fromEnvironment = false;
};
OriginSetting serviceOriginSetting();

std::string appVersion();
std::string statsAppId();
std::string statsChannel();
std::string weixinAppId();
// QQ: the app id at the QQ open platform, and the host of the second mobile
// site that the QQ login address points at.
std::string qqAppId();
std::string secondSiteHost();
std::string hostProbe();
// The HTTP test screen's server; PWK_HTTP_TEST_ORIGIN in the environment
// replaces it, as PWK_SERVICE_ORIGIN does the service's.
std::string httpTestOrigin();

// Ids and keys of the offer-wall and interstitial networks.
std::string domobPublisherId();
std::string youmiAppId();
std::string youmiAppSecret();
std::string dianruAppKey();
std::string wapsAppId();
std::string yijifenAppId();
std::string yijifenDeveloperId();
std::string yijifenAppKey();
std::string miidiPublisherId();
std::string miidiAppSecret();
std::string guomobWallId();
std::string winadsDeveloperId();
std::string adwoPublishId();
std::string punchboxPublisherId();
std::string punchboxPlacementId();
std::string dianjoyAppId();
std::string limeiWallUnitId();
std::string limeiInterstitialUnitId();

}  // namespace pwk::config
