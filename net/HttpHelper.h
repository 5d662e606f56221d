#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/URLRequest.h"

namespace pwk {

// Builds GET, form POST and multipart POST requests and sends them through the
// platform's URL loading, recording the latest response and error.
//
// Used through std::shared_ptr (make it with HttpHelper::make()): an asynchronous
// send keeps its helper alive until the completion has run.
//
// Where a class operation and an instance operation share a name, the class form
// lives in the nested struct Class: HttpHelper::Class::sendGetRequestToURL(...)
// makes a fresh helper and calls helper->sendGetRequestToURL(...).
class HttpHelper : public std::enable_shared_from_this<HttpHelper> {
 public:
  // One value per key; every wire format visits the keys in the map's order.
  using Parameters = std::map<std::string, std::string>;
  using Body = std::optional<std::string>;
  // Called on the main thread with what the URL loading reported.
  using Completion = std::function<void(const std::optional<URLResponse>& response, const Body& data,
                                        const std::optional<Error>& error)>;

  // 27 hyphens and 29 digits, fixed so that the same parts always give the same
  // bytes. A file that happens to contain it would end its part early.
  static constexpr const char* kBoundary = "---------------------------14737809831466499882746641449";

  static std::shared_ptr<HttpHelper> make();

  struct Class {
    static Body sendGetRequestToURL(const std::string& url, const Parameters& parameters);
    static void sendAsyncGetRequestToURL(const std::string& url, const Parameters& parameters,
                                         Completion completion);
    static Body sendPostRequestToURL(const std::string& url, const Parameters& parameters);
    static void sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                          Completion completion);
    static Body sendPostRequestToURL(const std::string& url, const Parameters& parameters,
                                     const Parameters& files);
    static void sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                          const Parameters& files, Completion completion);
  };

  // The conveniences build the request from their arguments alone; the helper's
  // url, method and parameter properties are left out of it.
  Body sendGetRequestToURL(const std::string& url, const Parameters& parameters);
  void sendAsyncGetRequestToURL(const std::string& url, const Parameters& parameters, Completion completion);
  Body sendPostRequestToURL(const std::string& url, const Parameters& parameters);
  void sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters, Completion completion);
  Body sendPostRequestToURL(const std::string& url, const Parameters& parameters, const Parameters& files);
  void sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                 const Parameters& files, Completion completion);

  // Always true.
  bool addValue(const std::string& value, const std::string& forQueryParam);
  // False (and logged) when the method is GET in any case: a file needs a body.
  bool addFileName(const std::string& fileName, const std::string& forQueryParam);

  // Sends what the properties describe: any file makes it a multipart POST,
  // otherwise the method chooses between a form POST and a GET. Another method
  // is logged and nothing is sent (and the completion is never called).
  Body send();
  void sendAsync(Completion completion);
  Body sendRequest(const URLRequest& request);
  void sendAsyncRequest(const URLRequest& request, Completion completion);

  // Plain computations over their arguments: nothing is escaped or examined.
  URLRequest buildPostRequestToURL(const std::string& url, const Parameters& parameters,
                                   const Parameters& files) const;
  URLRequest buildPostRequestToURL(const std::string& url, const Parameters& parameters) const;
  URLRequest buildGetRequestToURL(const std::string& url, const Parameters& parameters) const;
  std::string getParamStringFromParams(const Parameters& params) const;

  const std::optional<Error>& error() const { return error_; }
  void setError(std::optional<Error> error) { error_ = std::move(error); }
  const std::optional<URLResponse>& response() const { return response_; }
  void setResponse(std::optional<URLResponse> response) { response_ = std::move(response); }
  const std::optional<std::string>& method() const { return method_; }
  void setMethod(std::optional<std::string> method) { method_ = std::move(method); }
  const std::optional<Parameters>& fileParams() const { return fileParams_; }
  void setFileParams(std::optional<Parameters> fileParams) { fileParams_ = std::move(fileParams); }
  const std::optional<Parameters>& formParams() const { return formParams_; }
  void setFormParams(std::optional<Parameters> formParams) { formParams_ = std::move(formParams); }
  const std::optional<URLRequest>& request() const { return request_; }
  void setRequest(std::optional<URLRequest> request) { request_ = std::move(request); }
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> url) { url_ = std::move(url); }

 private:
  struct Passkey {};

 public:
  explicit HttpHelper(Passkey) {}

 private:
  // The request send() and sendAsync() would make, or nothing (logged).
  std::optional<URLRequest> requestFromProperties() const;

  std::optional<URLRequest> request_;
  std::optional<Error> error_;
  std::optional<URLResponse> response_;
  std::optional<std::string> url_;
  std::optional<std::string> method_ = std::string("POST");
  std::optional<Parameters> formParams_;
  std::optional<Parameters> fileParams_;
};

}  // namespace pwk
