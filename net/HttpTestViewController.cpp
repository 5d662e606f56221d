/*
 * A developer screen that makes its view from an interface file wired to four named actions and
 * runs GET requests against the test server through HttpHelper's class forms. loadView builds the
 * action table before asking the platform UI for the view, and falls back to the base class's view
 * when the file cannot be used. The synchronous GET reads a coin value out of an XML reply for
 * coinValueRead. The asynchronous GET hands its raw body to fileDataReceived.
 */
#include "net/HttpTestViewController.h"

#include <pugixml.hpp>

#include "app/Process.h"
#include "config/Config.h"
#include "net/HttpHelper.h"
#include "platform/InterfaceFile.h"

namespace pwk {

HttpTestViewController::HttpTestViewController(std::optional<std::string> nibName,
                                               std::shared_ptr<Bundle> bundle)
    : nibName_(std::move(nibName)), nibBundle_(std::move(bundle)) {}

void HttpTestViewController::loadView() {
  auto& p = platform();
  std::weak_ptr<HttpTestViewController> weak =
      std::static_pointer_cast<HttpTestViewController>(shared_from_this());
  // The file's buttons live as long as the view, which the screen owns: they
  // must not keep the screen alive.
  auto action =
      [weak](void (HttpTestViewController::*member)(const std::shared_ptr<View>&)) -> InterfaceAction {
    // Each action holds only the weak pointer and the member to call, so a press after the screen
    // is destroyed finds nothing to lock and does nothing.
    return [weak, member](const std::shared_ptr<View>& sender) {
      if (auto self = weak.lock()) (self.get()->*member)(sender);
    };
  };
  const InterfaceActions actions{
      {"getSyncClicked", action(&HttpTestViewController::getSyncClicked)},
      {"getAsyncClicked", action(&HttpTestViewController::getAsyncClicked)},
      {"postSyncClicked", action(&HttpTestViewController::postSyncClicked)},
      {"postAsyncClicked", action(&HttpTestViewController::postAsyncClicked)},
  };
  const Bundle& bundle = nibBundle_ ? *nibBundle_ : *p.bundle;
  auto made = p.ui->makeViewFromInterfaceFile(bundle, nibName_.value_or("HttpTestViewController"), actions);
  if (!made.view) {
    p.log->write(made.error);
    ViewController::loadView();
    return;
  }
  setView(made.view);
}

void HttpTestViewController::viewDidLoad() { ViewController::viewDidLoad(); }

void HttpTestViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void HttpTestViewController::fileDataReceived(const std::optional<std::string>& /*data*/) {}

void HttpTestViewController::getSyncClicked(const std::shared_ptr<View>& /*sender*/) {
  // Blocks the main thread until the load ends (at most the GET's 10 seconds).
  auto data = HttpHelper::Class::sendGetRequestToURL(config::httpTestOrigin() + "/test/test.xml", {});
  if (!data) return;
  pugi::xml_document document;
  // A break anywhere in the chain returns quietly: a body that is not well-formed XML, no coin
  // child under the root, or no value attribute. For a body of <wallet><coin value="12"/></wallet>
  // the root is wallet and coinValueRead gets "12".
  if (!document.load_buffer(data->data(), data->size())) return;
  pugi::xml_node root = document.document_element();
  if (!root) return;
  pugi::xml_node coin = root.child("coin");
  if (!coin) return;
  pugi::xml_attribute value = coin.attribute("value");
  if (!value) return;
  coinValueRead(value.value());
}

void HttpTestViewController::getAsyncClicked(const std::shared_ptr<View>& /*sender*/) {
  // The pending load keeps the screen, closed or not, until it has answered.
  auto self = std::static_pointer_cast<HttpTestViewController>(shared_from_this());
  HttpHelper::Class::sendAsyncGetRequestToURL(
      config::httpTestOrigin() + "/up.txt", {},
      [self](const std::optional<URLResponse>&, const HttpHelper::Body& data, const std::optional<Error>&) {
        // Response and error are dropped, so a failed load reaches fileDataReceived as an absent
        // body.
        self->fileDataReceived(data);
      });
}

void HttpTestViewController::postSyncClicked(const std::shared_ptr<View>& /*sender*/) {}

void HttpTestViewController::postAsyncClicked(const std::shared_ptr<View>& /*sender*/) {}

}  // namespace pwk
