#include "platform/gtk/JsonFileStore.h"

#include "platform/QuotedText.h"

#include <glib.h>

#include <cstdlib>

namespace pwk::gtk {

namespace {

using nlohmann::json;
using Shape = JsonFileStore::Shape;

// A key of the file shown in a log line: no control character of it reaches
// a terminal, and a long one is cut to a readable length.
std::string quotedKey(const std::string& key) { return quotedText(key, 40); }

// Takes a store's text apart event by event and keeps only the two levels a
// store may have: the first event that does not fit the shape stops the
// reading, so that no text, however deep, is ever nested deeper in memory or
// on the stack than that.
class StoreReader final : public json::json_sax_t {
 public:
  explicit StoreReader(Shape shape) : shape_(shape) {}

  // The object the text holds, or nothing with why in `wrong`.
  bool read(const std::string& text) {
    return json::sax_parse(text, this, json::input_format_t::json, /*strict=*/true) && wrong.empty();
  }

  json object = json::object();
  std::string wrong;

  bool null() override { return refuse("a null"); }
  bool boolean(bool) override { return refuse("a true or false"); }
  bool number_integer(number_integer_t n) override { return number(n); }
  bool number_unsigned(number_unsigned_t n) override { return number(n); }
  bool number_float(number_float_t n, const string_t&) override { return number(n); }
  bool string(string_t& text) override {
    if (depth_ != leafDepth()) return refuse("a text");
    place(std::move(text));
    return true;
  }
  bool binary(binary_t&) override { return refuse("binary data"); }
  bool start_object(std::size_t) override {
    if (depth_ == 0 || (depth_ == 1 && shape_ == Shape::ObjectsOfTexts)) {
      if (depth_ == 1) object[outerKey_] = json::object();
      ++depth_;
      return true;
    }
    return refuse("an object");
  }
  bool key(string_t& key) override {
    (depth_ == 1 ? outerKey_ : innerKey_) = key;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return refuse("an array"); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    wrong = "not a JSON object";
    return false;
  }

 private:
  int leafDepth() const { return shape_ == Shape::ObjectsOfTexts ? 2 : 1; }
  template <class Number>
  bool number(Number n) {
    if (shape_ != Shape::TextsOrNumbers || depth_ != 1) return refuse("a number");
    place(n);
    return true;
  }
  void place(json value) {
    if (depth_ == 1) {
      object[outerKey_] = std::move(value);
    } else {
      object[outerKey_][innerKey_] = std::move(value);
    }
  }
  // Names what was found and where, never a value: a keychain holds secrets.
  bool refuse(const std::string& found) {
    if (depth_ == 0) {
      wrong = "not a JSON object";
      return false;
    }
    const char* belongs = depth_ == 2                       ? "a text"
                          : shape_ == Shape::ObjectsOfTexts ? "an object of texts"
                                                            : "a text or a number";
    wrong = found + " where " + belongs + " belongs, under the key " + quotedKey(outerKey_);
    if (depth_ == 2) wrong += " / " + quotedKey(innerKey_);
    return false;
  }

  Shape shape_;
  int depth_ = 0;
  std::string outerKey_, innerKey_;
};

}  // namespace

nlohmann::json JsonFileStore::load() {
  std::lock_guard lock(mutex_);
  return loadLocked();
}

// Text that is not UTF-8 must not make a write throw: it is stored with
// replacement characters instead.
std::string JsonFileStore::serialize(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json JsonFileStore::loadLocked() {
  using State = AtomicFile::Content::State;
  // A store that another process puts in place while a damaged one is being
  // set aside is read afresh; a few turns of that are all a race may take.
  for (int turn = 0; turn < 3; ++turn) {
    auto content = file_.read();
    switch (content.state) {
      case State::Absent:
        return json::object();
      case State::Unreadable:
        hold("cannot be read now (" + content.why + ")");
        return json::object();
      case State::Read: {
        StoreReader reader(shape_);
        if (reader.read(content.text)) return std::move(reader.object);
        content.why = reader.wrong;
        break;
      }
      case State::Damaged:
        break;
    }
    if (!setAside(content)) return json::object();
  }
  hold("replaced again and again by another process as it was being read");
  return json::object();
}

// The line names the file and never quotes it: a keychain holds secrets.
bool JsonFileStore::setAside(const AtomicFile::Content& damaged) {
  const auto aside = file_.setAside(damaged.identity);
  if (aside.replaced) return true;
  if (aside.name.empty()) {
    hold("cannot be used (" + damaged.why + ") nor set aside (" + aside.whyNot + ")");
    return false;
  }
  tell(file_.path() + " set aside as " + aside.name + ": " + damaged.why + "; a fresh store takes its place" +
       (whatALossMeans_.empty() ? "" : ": " + whatALossMeans_));
  return false;
}

// Nothing writes over a file this run could not read or set aside: it may be
// a good store, or one kept for a human to look at.
void JsonFileStore::hold(const std::string& why) {
  heldBack_ = why + ": left as it is, and not written in this run";
  tell(file_.path() + " " + heldBack_);
}

// Reads that page actions drive would repeat the same line without end.
void JsonFileStore::tell(const std::string& line) {
  if (line == told_) return;
  told_ = line;
  log_->write(line);
}

namespace {
std::string xdgFolder(const char* variable, const char* homeFallback) {
  const char* value = std::getenv(variable);
  // XDG base directories must be absolute: a relative one is ignored.
  if (value && value[0] == '/') return value;
  return std::string(g_get_home_dir()) + "/" + homeFallback;
}
}  // namespace

std::string userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace pwk::gtk
