/*
 * Supplies the two bridges that need no Java runtime, the text form of a Java call, and the
 * look-up of a world's bridge. Bridge use is a chain: a class handle leads to an object handle,
 * and that to method calls. The null bridge breaks the chain at its first link, so the steps after
 * it do nothing, while the recording bridge hands out fixed handles and sends each call made on a
 * non-empty one to its sink as text.
 */
#include "platform/android/android_bridge.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace bs {

namespace {

class NullAndroidBridge final : public AndroidBridge {
 public:
  JavaClass findClass(std::string_view) override { return {}; }
  JavaObject staticObjectField(JavaClass, std::string_view) override { return {}; }
  void call(JavaObject, std::string_view, const JavaArgs&) override {}
  bool callBool(JavaObject, std::string_view, const JavaArgs&) override { return false; }
  JavaObject callStaticObject(JavaClass, std::string_view, const JavaArgs&) override { return {}; }
};

class RecordingAndroidBridge final : public AndroidBridge {
 public:
  RecordingAndroidBridge(std::function<void(const std::string&)> sink, bool boolAnswer)
      : sink_(std::move(sink)), boolAnswer_(boolAnswer) {}
  JavaClass findClass(std::string_view) override { return {kClassId}; }
  // An empty class gives an empty object, so a chain that began with an empty handle records
  // nothing further on.
  JavaObject staticObjectField(JavaClass cls, std::string_view) override {
    return cls ? JavaObject{kObjectId} : JavaObject{};
  }
  void call(JavaObject receiver, std::string_view method, const JavaArgs& args) override {
    if (receiver && sink_) sink_(formatJavaCall(method, args));
  }
  bool callBool(JavaObject receiver, std::string_view method, const JavaArgs& args) override {
    if (!receiver) return false;
    if (sink_) sink_(formatJavaCall(method, args));
    return boolAnswer_;
  }
  JavaObject callStaticObject(JavaClass cls, std::string_view method,
                              const JavaArgs& args) override {
    if (!cls) return {};
    if (sink_) sink_(formatJavaCall(method, args));
    return {kStaticResultId};
  }

 private:
  // The ids are non-zero, so the handles test as true. Each class name gets the same id, so
  // handles cannot tell two classes apart.
  static constexpr uint64_t kClassId = 1;
  static constexpr uint64_t kObjectId = 2;
  static constexpr uint64_t kStaticResultId = 3;
  std::function<void(const std::string&)> sink_;
  bool boolAnswer_;
};

}  // namespace

std::shared_ptr<AndroidBridge> makeNullAndroidBridge() {
  return std::make_shared<NullAndroidBridge>();
}

std::shared_ptr<AndroidBridge> makeRecordingAndroidBridge(
    std::function<void(const std::string&)> sink, bool boolAnswer) {
  return std::make_shared<RecordingAndroidBridge>(std::move(sink), boolAnswer);
}

// Method "play" with the arguments "a" and 3 gives: java play("a", 3). JSON quoting escapes quotes
// and line breaks inside a string, which keeps a call on one line.
std::string formatJavaCall(std::string_view method, const JavaArgs& args) {
  std::string line = "java ";
  line.append(method);
  line += '(';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += ", ";
    if (const auto* s = std::get_if<std::string>(&args[i]))
      // Text that is not valid UTF-8 is shown with replacement characters rather than failing.
      line += nlohmann::json(*s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else
      line += std::to_string(std::get<int32_t>(args[i]));
  }
  line += ')';
  return line;
}

AndroidBridge& androidBridge(const World& world) {
  // One instance serves every world without a bridge; it holds no state, so sharing it has no
  // effect.
  static NullAndroidBridge offAndroid;
  if (AndroidBridge* b = world.service<AndroidBridge>()) return *b;
  return offAndroid;
}

}  // namespace bs
