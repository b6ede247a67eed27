#pragma once
// The Android bridge on JNI: the Java side's classes and objects as kept global references, calls
// inside local-reference frames, Java exceptions logged and cleared, text converted between
// UTF-8 and Java's UTF-16 (characters outside the Basic Multilingual Plane included), and the
// native method through which the Java side sends (object, method, text) messages from any of
// its threads into World::postMessage.
//
// Built when JNI headers are found (BS_HAVE_JNI). On a device the VM and the activity's class
// loader come from SDL's Android glue (makeDeviceAndroidBridge); on a desktop the tests start a
// VM of their own.
#include <memory>
#include <string>

#include "platform/android/android_bridge.h"

#if BS_HAVE_JNI
#include <jni.h>
#endif

namespace bs {

class World;

/// The Java class (JNI form) whose static native method `send(String, String, String)` carries
/// the Java side's messages.
inline constexpr const char* kJavaMessageClass = "org/battlesim/engine/NativeMessages";

#if BS_HAVE_JNI

/// Counts of what a JNI bridge holds, for tests and diagnostics.
struct JniBridgeStats {
  size_t globalRefs = 0;     // classes and objects kept for handles
  size_t cachedMethods = 0;  // resolved methods
};

/// A bridge on the VM `vm` that posts the Java side's messages into `world`. Classes are looked
/// up with FindClass and, failing that, with `classLoader` (an object with loadClass(String),
/// such as the activity's class loader; may be null). The newest bridge receives the messages.
std::shared_ptr<AndroidBridge> makeJniAndroidBridge(JavaVM* vm, World& world,
                                                    jobject classLoader = nullptr);
/// What `bridge` (made by makeJniAndroidBridge) holds now.
JniBridgeStats jniBridgeStats(const AndroidBridge& bridge);

/// UTF-8 text as UTF-16 code units; malformed bytes become U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
/// UTF-16 code units as UTF-8 text; lone surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);

#endif

#if BS_HAVE_JNI && defined(__ANDROID__)
/// The bridge on the device's VM, with the activity's class loader, from SDL's Android glue.
std::shared_ptr<AndroidBridge> makeDeviceAndroidBridge(World& world);
#endif

}  // namespace bs
