#include "net/HttpTestViewController.h"

#include <pugixml.hpp>

#include "config/Config.h"
#include "net/HttpHelper.h"

namespace pwk {

HttpTestViewController::HttpTestViewController(std::optional<std::string> nibName,
                                               std::shared_ptr<Bundle> bundle)
    : nibName_(std::move(nibName)), nibBundle_(std::move(bundle)) {}

void HttpTestViewController::viewDidLoad() { ViewController::viewDidLoad(); }

void HttpTestViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void HttpTestViewController::fileDataReceived(const std::optional<std::string>& /*data*/) {}

void HttpTestViewController::getSyncClicked(const std::shared_ptr<View>& /*sender*/) {
  // Blocks the main thread until the load ends (at most the GET's 10 seconds).
  auto data = HttpHelper::Class::sendGetRequestToURL(config::httpTestOrigin() + "/test/test.xml", {});
  if (!data) return;
  pugi::xml_document document;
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
        self->fileDataReceived(data);
      });
}

void HttpTestViewController::postSyncClicked(const std::shared_ptr<View>& /*sender*/) {}

void HttpTestViewController::postAsyncClicked(const std::shared_ptr<View>& /*sender*/) {}

}  // namespace pwk
