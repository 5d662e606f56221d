#include <gtest/gtest.h>

#include "config/Config.h"
#include "tests/support/AppFixture.h"
#include "user/PWKWeixinHandler.h"

namespace pwk {
namespace {

using test::AppFixture;

struct Weixin : testing::Test {
  AppFixture app;
  std::shared_ptr<PWKWeixinHandler> handler;
  void SetUp() override {
    app.launch();
    handler = PWKWeixinHandler::sharedHandler();
  }
  WeixinClientStandIn& client() { return *app.t.weixin; }
  bool route(const std::string& query) {
    // Builds the link the way WeChat opens the app, with the configured app id as its scheme.
    return app.delegate->applicationHandleOpenURL(config::weixinAppId() + "://" + query);
  }
};

TEST_F(Weixin, OneHandlerForTheProcessStartingOnSceneZeroWithoutCallback) {
  EXPECT_EQ(PWKWeixinHandler::sharedHandler(), handler);
  // A fresh handler sends to scene 0 and holds no callback.
  EXPECT_EQ(handler->scene(), 0);
  EXPECT_FALSE(handler->callback());
}

TEST_F(Weixin, TextSendsGoTextOnlyToTheirScenes) {
  handler->sendTextContent("");
  handler->sendTextContentToFriends("t");
  handler->sendTextToQQZone("nothing");
  // Three calls give two requests: the QQ-zone text send adds nothing to the client's requests,
  // and the empty text is still sent.
  ASSERT_EQ(client().sentRequests.size(), 2u);
  EXPECT_TRUE(client().sentRequests[0].textOnly);
  EXPECT_EQ(client().sentRequests[0].text, "");
  EXPECT_EQ(client().sentRequests[0].scene, 0);
  EXPECT_FALSE(client().sentRequests[0].message);
  // The friends send goes to scene 1.
  EXPECT_EQ(client().sentRequests[1].scene, 1);
}

TEST_F(Weixin, WebLinkSendCarriesTheThumbnailWhenTheBundleHasItAndKeepsTheLatestCallback) {
  // The thumbnail exists for the first two sends and is removed before the third.
  app.t.bundle->addResource("weixin_thumb.png", "PNGBYTES");
  std::vector<int> calls;
  handler->sendToFriendsText("t", "http://m.example/", [&calls](bool) { calls.push_back(1); });
  handler->sendToFriendsText("u", "", [&calls](bool) { calls.push_back(2); });
  app.t.bundle->files.clear();
  handler->sendToFriendsText("v", "x", nullptr);
  const auto& sent = client().sentRequests;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].message->thumbData, "PNGBYTES");
  EXPECT_EQ(std::get<WeixinWebPage>(sent[1].message->content).pageUrl, "");
  EXPECT_FALSE(sent[2].message->thumbData) << "a missing thumbnail does not stop the send";
  // After the third send, which passed no callback, the handler holds none.
  EXPECT_FALSE(handler->callback());
  handler->setCallback([&calls](bool) { calls.push_back(3); });
  handler->callback()(true);
  // Only the callback set and invoked by hand ran; the callbacks passed to the sends never did.
  EXPECT_EQ(calls, std::vector<int>{3}) << "no send calls a callback by itself";
}

TEST_F(Weixin, RequestsFromWeixinShowTheirAlertsVerbatim) {
  ASSERT_TRUE(route("request?kind=getcontent"));
  // %20 arrives in the title as a space, and six hex digits of thumb count as 3 bytes.
  ASSERT_TRUE(route("request?kind=showcontent&title=T%20t&description=D&extinfo=E&thumb=00FF10"));
  // Missing extinfo and thumb give an empty extra-info field and 0 bytes.
  ASSERT_TRUE(route("request?kind=showcontent&title=T&description=D"));
  ASSERT_TRUE(route("request?kind=launch"));
  // An unknown kind is still handled, yet adds no alert: five routes give four alerts.
  ASSERT_TRUE(route("request?kind=other"));
  const auto& alerts = app.t.alerts->plain;
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_EQ(alerts[0].title, "微信请求App提供内容");
  EXPECT_EQ(alerts[0].message.rfind("微信请求App提供内容，", 0), 0u);
  EXPECT_EQ(alerts[1].title, "微信请求App显示内容");
  EXPECT_EQ(alerts[1].message, "标题：T t \n内容：D \n附带信息：E \n缩略图:3 bytes\n\n");
  EXPECT_EQ(alerts[2].message, "标题：T \n内容：D \n附带信息： \n缩略图:0 bytes\n\n");
  EXPECT_EQ(alerts[3].title, "从微信启动");
  EXPECT_EQ(alerts[3].message, "这是从微信启动的消息");
  for (const auto& a : alerts) EXPECT_EQ(a.button, "OK");
  EXPECT_TRUE(client().sentAnswers.empty()) << "a content request gets no answer";
}

TEST_F(Weixin, TheShareSheetsAnswerComesBackAsAResponseThatChangesNothing) {
  handler->sendTextContent("hello");
  auto sheet = client().screen();
  ASSERT_TRUE(sheet);
  // The sheet lists scene and text; its first action is on Enter and its second on Escape.
  EXPECT_EQ(sheet->content().lines, (std::vector<std::string>{"发送到：会话", "文字：hello"}));
  EXPECT_EQ(sheet->content().actions.at(0).key, StandInAction::Key::Enter);
  EXPECT_EQ(sheet->content().actions.at(1).key, StandInAction::Key::Escape);
  sheet->trigger("cancel");
  app.t.loop->runUntilIdle();
  // The cancelled sheet reports back through the app's own link with errcode=-2.
  EXPECT_EQ(client().calls.back(),
            "handleOpenURL " + config::weixinAppId() + "://response?kind=send&errcode=-2");
  EXPECT_TRUE(app.t.alerts->plain.empty());
  EXPECT_TRUE(app.t.ui->host.modals.empty());
  EXPECT_FALSE(handler->callback());
}

TEST_F(Weixin, SamplesThatNothingCallsSendFromTheBundle) {
  app.t.bundle->addResource("res5thumb.png", "IMG");
  handler->sendImageContent();
  handler->RespImageContent();
  handler->sendLinkContent();
  handler->RespTextContent();
  // Requests and answers are counted apart: the four sample calls give two of each.
  ASSERT_EQ(client().sentRequests.size(), 2u);
  EXPECT_EQ(std::get<WeixinImage>(client().sentRequests[0].message->content).imageData, "IMG");
  EXPECT_EQ(client().sentRequests[0].scene, 0);
  EXPECT_EQ(app.t.log->lines.back(), "filepath :/bundle/res5thumb.png");
  // The link sample carries no thumbnail even though res5thumb.png is in the bundle.
  EXPECT_FALSE(client().sentRequests[1].message->thumbData);
  ASSERT_EQ(client().sentAnswers.size(), 2u);
  EXPECT_TRUE(client().sentAnswers[1].textOnly);
}

}  // namespace
}  // namespace pwk
