#pragma once
// The bridge to the Android side: Java class and object handles, static field reads and method
// calls with string and 32-bit integer arguments. Messages from the Android side reach a named
// scene object through World::postMessage (queued, delivered on the main thread).
//
// Three implementations share this interface: the off-Android one (handles stay empty, calls do
// nothing), a recording stand-in for `--android` runs and tests (prints each call), and the JNI
// one on a device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bs {

class World;

/// A reference to a Java class; 0 is the empty handle.
struct JavaClass {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

/// A reference to a Java object; 0 is the empty handle.
struct JavaObject {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

/// One argument of a Java call: a string or a 32-bit integer.
using JavaArg = std::variant<std::string, int32_t>;
using JavaArgs = std::vector<JavaArg>;

/// What the game asks of the Java side. A world service; without one the game is off Android.
class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  /// The class with the JNI name `name` ("org/example/Player"), or an empty handle.
  virtual JavaClass findClass(std::string_view name) = 0;
  /// The static object field `field` of `cls`, or an empty handle.
  virtual JavaObject staticObjectField(JavaClass cls, std::string_view field) = 0;
  /// Calls the void method `method` of `receiver`; nothing happens on an empty handle.
  virtual void call(JavaObject receiver, std::string_view method, const JavaArgs& args) = 0;
  /// Calls the boolean method `method` of `receiver`; false on an empty handle.
  virtual bool callBool(JavaObject receiver, std::string_view method, const JavaArgs& args) = 0;
  /// Calls the static method `method` of `cls` that returns an object; the object is kept (an
  /// empty handle for null, a failed call or an empty class handle).
  virtual JavaObject callStaticObject(JavaClass cls, std::string_view method,
                                      const JavaArgs& args) = 0;
};

/// The off-Android bridge: every handle empty, every call nothing.
std::shared_ptr<AndroidBridge> makeNullAndroidBridge();

/// A stand-in for the Java side that hands every method call to `sink` as one line
/// `java METHOD(ARGS)`; class and field look-ups and static object calls give fixed non-empty
/// handles. Boolean calls answer `boolAnswer`.
std::shared_ptr<AndroidBridge> makeRecordingAndroidBridge(
    std::function<void(const std::string&)> sink, bool boolAnswer = false);

/// `java METHOD(ARGS)`: strings as JSON strings, integers in decimal, separated by ", ".
std::string formatJavaCall(std::string_view method, const JavaArgs& args);

/// The world's bridge, or the off-Android one when the world has none.
AndroidBridge& androidBridge(const World& world);

}  // namespace bs
