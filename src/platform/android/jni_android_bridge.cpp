/*
 * Implements the Android bridge over JNI, where every Java class or object the game holds is a
 * numeric handle to a global reference. A call turns a handle back into its reference, finds the
 * method through Java reflection from the argument types, converts the arguments, and hands
 * results back as plain values or new handles. In the other direction, a native method registered
 * on a Java class posts messages to the world of the newest bridge, guarded by a lock since Java
 * may call from another thread. Java exceptions are cleared after the call that raised them,
 * mostly with a log line, so callers see false or an empty handle. Without BS_HAVE_JNI none of
 * this is compiled.
 */
#include "platform/android/jni_android_bridge.h"

#if BS_HAVE_JNI

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/world.h"

#ifdef __ANDROID__
#include <SDL.h>
#endif

namespace bs {

// ---- text ----

std::u16string utf8ToUtf16(const std::string& text) {
  // Decodes one sequence at a time: the lead byte gives the length, the payload bits and the
  // smallest code point that length may carry. The bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29
  // = U+00E9.
  std::u16string out;
  // Enough for any input: a sequence of one to three bytes makes one unit, four bytes make two,
  // and a bad byte makes one.
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    size_t len = 0;
    char32_t cp = 0, min = 0;
    if (c < 0x80)
      len = 1, cp = c;
    else if ((c & 0xE0) == 0xC0)
      len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
      len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
      len = 4, cp = c & 0x07, min = 0x10000;
    // len is still 0 for a stray continuation byte or a lead of F8 and above; the second test
    // keeps a sequence cut off by the end of the text from being read past it.
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not text.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so decoding picks up again at the next possible lead byte. The
      // overlong pair C0 80 therefore becomes two replacement characters.
      ++i;
      continue;
    }
    // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, whose
    // upper ten bits (0x3D) give D83D and lower ten (0x200) give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// The reverse of utf8ToUtf16. A surrogate without its partner, which Java strings may contain,
// becomes U+FFFD, so the result is always well-formed UTF-8.
std::string utf16ToUtf8(const std::u16string& text) {
  std::string out;
  // Three bytes per unit is the most needed: a surrogate pair takes four bytes for its two units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The increment inside the expression consumes the low half, so the loop does not meet it
      // again. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// Java strings are read and made as UTF-16, never as JNI's modified UTF-8, so that characters
// outside the Basic Multilingual Plane keep their form both ways.
std::string fromJava(JNIEnv* env, jstring s) {
  // A null string reads as empty; callers cannot tell the two apart.
  if (!s) return {};
  const jsize n = env->GetStringLength(s);
  std::u16string units(static_cast<size_t>(n), u'\0');
  env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
  return utf16ToUtf8(units);
}

// Returns a local reference of the current frame. If Java cannot allocate the string it is null
// with an exception pending, which the caller has to check for.
jstring toJava(JNIEnv* env, const std::string& s) {
  const std::u16string units = utf8ToUtf16(s);
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

// Where the Java side's messages go: the world of the newest bridge. Java threads call in at any
// time, so the pointer is read and changed under the lock.
std::mutex sinkMutex;
// Not owned. The bridge that set it clears it in its destructor, so the world has to live at least
// until then.
World* sinkWorld = nullptr;
// The bridge that set sinkWorld, kept only for comparison: an older bridge destroyed after a newer
// one was made must not cut off the newer one's messages.
const void* sinkOwner = nullptr;

// Runs on whichever Java thread sent the message. The strings are converted before the lock is
// taken; the post happens under it, so a bridge being destroyed waits for a post in progress
// before it drops the world. With no world set, the message is discarded.
void JNICALL nativeSend(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
  std::string o = fromJava(env, object), m = fromJava(env, method), t = fromJava(env, text);
  std::lock_guard lock(sinkMutex);
  if (sinkWorld) sinkWorld->postMessage(std::move(o), std::move(m), std::move(t));
}

// Detaches the thread it belongs to from the VM when the thread ends, if a bridge attached it:
// an attached thread that ends without detaching stays a Java thread for the rest of the run.
struct Attachment {
  // Stays null on a thread that was already attached when env() first saw it; such a thread is not
  // ours to detach.
  JavaVM* vm = nullptr;
  Attachment() = default;
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  ~Attachment() {
    if (vm) vm->DetachCurrentThread();
  }
};
thread_local Attachment attachment;

// Pushes a local-reference frame for one call and pops it (releasing every local reference the
// call made) at the end of the scope.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env->PushLocalFrame(capacity) == 0) {
    // A failed push leaves an out-of-memory exception pending, and few JNI calls are allowed until
    // it is cleared. Users of the frame must check ok() before going on.
    if (!ok_) env_->ExceptionClear();
  }
  ~LocalFrame() {
    if (ok_) env_->PopLocalFrame(nullptr);
  }
  /// Pops the frame now, handing `result` on as a local reference of the enclosing frame.
  jobject popKeeping(jobject result) {
    // Clearing ok_ first keeps the destructor from popping a second time, which would take the
    // enclosing frame with it.
    if (!ok_) return result;
    ok_ = false;
    return env_->PopLocalFrame(result);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  bool ok() const { return ok_; }

 private:
  JNIEnv* env_;
  bool ok_;
};

// A method found through reflection: its id and the first letter of its return descriptor.
struct Method {
  // Null marks a look-up that failed. A method id is not a local reference, so it outlives the
  // frame it was found in; the global reference to the target keeps its class loaded.
  jmethodID id = nullptr;
  // 'V', 'Z', 'I' and so on for void and the primitives, 'L' for every class and array type.
  char returns = 0;
};

// The handle and method tables have no lock of their own, so calls into one bridge must not
// overlap. Only the message sink is shared between threads.
class JniAndroidBridge final : public AndroidBridge {
 public:
  JniAndroidBridge(JavaVM* vm, World& world, jobject classLoader) : vm_(vm) {
    JNIEnv* e = env();
    if (!e) {
      engineLog().error("java: no JNI environment on this thread; the Java side is unreachable");
      return;
    }
    // Has to come before registerMessages, which may need the loader to find the message class.
    // The global reference lets the caller release its own.
    if (classLoader) loader_ = e->NewGlobalRef(classLoader);
    registerMessages(e);
    std::lock_guard lock(sinkMutex);
    sinkWorld = &world;
    sinkOwner = this;
  }

  ~JniAndroidBridge() override {
    {
      // Messages are cut off first, before the references are released; the owner test leaves a
      // newer bridge's registration in place.
      std::lock_guard lock(sinkMutex);
      if (sinkOwner == this) sinkWorld = nullptr, sinkOwner = nullptr;
    }
    JNIEnv* e = env();
    // Without an environment the global references cannot be deleted and stay until the VM ends.
    if (!e) return;
    for (auto& [id, ref] : refs_) e->DeleteGlobalRef(ref);
    if (loader_) e->DeleteGlobalRef(loader_);
  }

  JniAndroidBridge(const JniAndroidBridge&) = delete;
  JniAndroidBridge& operator=(const JniAndroidBridge&) = delete;

  // Found classes are remembered by name. A miss is not, so asking again searches and warns again.
  JavaClass findClass(std::string_view name) override {
    const std::string key(name);
    if (auto it = classes_.find(key); it != classes_.end()) return {it->second};
    JNIEnv* e = env();
    if (!e) return {};
    LocalFrame frame(e, 8);
    if (!frame.ok()) return {};
    const jclass cls = lookUpClass(e, key);
    if (!cls) {
      engineLog().warning("java: no class " + key);
      return {};
    }
    // Made global before the frame closes, since popping the frame ends the local reference.
    const uint64_t id = keep(e, cls);
    classes_[key] = id;
    return {id};
  }

  // getField sees public fields, inherited ones included. A null field value gives an empty handle
  // without a log line; a missing field gives one and is logged.
  JavaObject staticObjectField(JavaClass cls, std::string_view field) override {
    JNIEnv* e = env();
    const jobject target = ref(cls.id);
    if (!e || !target) return {};
    LocalFrame frame(e, 8);
    if (!frame.ok()) return {};
    // Through reflection, so that the field's declared type does not matter.
    const jclass classClass = e->FindClass("java/lang/Class");
    const jmethodID getField =
        e->GetMethodID(classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    const jobject f = e->CallObjectMethod(target, getField, toJava(e, std::string(field)));
    if (failed(e, "the static field " + std::string(field))) return {};
    const jclass fieldClass = e->FindClass("java/lang/reflect/Field");
    const jmethodID get =
        e->GetMethodID(fieldClass, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    // The null receiver is right for a static field; on an instance field Java throws, which ends
    // as an empty handle.
    const jobject value = e->CallObjectMethod(f, get, nullptr);
    if (failed(e, "the static field " + std::string(field))) return {};
    return {keep(e, value)};
  }

  // A want of 0 accepts any return type, and the value is dropped.
  void call(JavaObject receiver, std::string_view method, const JavaArgs& args) override {
    invoke(receiver.id, false, method, args, 0, nullptr);
  }

  // False also stands for a missing method, a wrong return type or a Java exception, so it does
  // not prove that Java answered false.
  bool callBool(JavaObject receiver, std::string_view method, const JavaArgs& args) override {
    jvalue result{};
    return invoke(receiver.id, false, method, args, 'Z', &result) && result.z == JNI_TRUE;
  }

  JavaObject callStaticObject(JavaClass cls, std::string_view method,
                              const JavaArgs& args) override {
    JNIEnv* e = env();
    if (!e || !ref(cls.id)) return {};
    // The frame here keeps the returned object alive until it is made global.
    LocalFrame frame(e, 4);
    if (!frame.ok()) return {};
    jvalue result{};
    if (!invoke(cls.id, true, method, args, 'L', &result)) return {};
    return {keep(e, result.l)};
  }

  // Counts the class loader's reference along with the handles; the method count includes look-ups
  // that failed.
  JniBridgeStats stats() const { return {refs_.size() + (loader_ ? 1 : 0), methods_.size()}; }

 private:
  // A JNI environment belongs to one thread, so it is fetched for each operation and never stored.
  // A thread unknown to the VM is attached here.
  JNIEnv* env() const {
    JNIEnv* e = nullptr;
    const jint r = vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (r == JNI_OK) return e;
    if (r != JNI_EDETACHED) return nullptr;
#ifdef __ANDROID__
    // Android's JNI header declares the first parameter as JNIEnv**, the desktop one as void**.
    if (vm_->AttachCurrentThread(&e, nullptr) != JNI_OK) return nullptr;
#else
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
#endif
    // Recorded only after attaching here, so that the thread's end detaches it.
    attachment.vm = vm_;
    return e;
  }

  // Logs and clears a pending Java exception; true when there was one.
  bool failed(JNIEnv* e, const std::string& what) const {
    if (!e->ExceptionCheck()) return false;
    const jthrowable t = e->ExceptionOccurred();
    // The exception must be cleared before toString can be called on it. toString may throw as
    // well; the log then says just "an exception".
    e->ExceptionClear();
    std::string text = "an exception";
    if (t) {
      const jclass objectClass = e->FindClass("java/lang/Object");
      const jmethodID toString =
          objectClass ? e->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
      const auto s = toString ? static_cast<jstring>(e->CallObjectMethod(t, toString)) : nullptr;
      if (e->ExceptionCheck())
        e->ExceptionClear();
      else if (s)
        text = fromJava(e, s);
    }
    engineLog().error("java: " + what + " threw " + text);
    return true;
  }

  // A class by JNI name as a local reference, through the class loader when FindClass (which
  // on a device's native threads sees only the system classes) does not find it.
  jclass lookUpClass(JNIEnv* e, const std::string& name) const {
    jclass cls = e->FindClass(name.c_str());
    if (cls) return cls;
    // FindClass reports a miss as a pending exception, which would make the loader calls below
    // invalid.
    e->ExceptionClear();
    if (!loader_) return nullptr;
    // ClassLoader.loadClass takes the dotted form: "org/example/Player" becomes
    // "org.example.Player".
    std::string dotted = name;
    for (char& c : dotted)
      if (c == '/') c = '.';
    const jclass loaderClass = e->GetObjectClass(loader_);
    const jmethodID loadClass =
        e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (!loadClass) {
      e->ExceptionClear();
      return nullptr;
    }
    cls = static_cast<jclass>(e->CallObjectMethod(loader_, loadClass, toJava(e, dotted)));
    if (e->ExceptionCheck()) {
      e->ExceptionClear();
      return nullptr;
    }
    return cls;
  }

  // Binds nativeSend to the static Java method "send". Without the class, the bridge still makes
  // calls but receives no messages.
  void registerMessages(JNIEnv* e) {
    LocalFrame frame(e, 8);
    if (!frame.ok()) return;
    const jclass cls = lookUpClass(e, kJavaMessageClass);
    if (!cls) {
      engineLog().warning(std::string("java: no class ") + kJavaMessageClass +
                          "; messages from the Java side are not received");
      return;
    }
    JNINativeMethod send{};
    send.name = const_cast<char*>("send");
    // Three strings and no result: this has to match both the Java declaration and nativeSend's
    // parameters after the class.
    send.signature = const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    send.fnPtr = reinterpret_cast<void*>(&nativeSend);
    if (e->RegisterNatives(cls, &send, 1) != JNI_OK) failed(e, "registering the message method");
  }

  // Keeps a global reference; the same object as an earlier handle gets that handle again.
  uint64_t keep(JNIEnv* e, jobject local) {
    // A null object becomes 0, the empty handle.
    if (!local) return 0;
    // Compared with every kept reference, because JNI references to one object can differ in
    // value. Repeated look-ups of the same object thus do not add global references, which are
    // released only with the bridge.
    for (auto& [id, ref] : refs_)
      if (e->IsSameObject(ref, local)) return id;
    const jobject global = e->NewGlobalRef(local);
    if (!global) return 0;
    refs_[next_] = global;
    return next_++;
  }

  // Gives null for the empty handle and for ids this bridge never issued.
  jobject ref(uint64_t id) const {
    auto it = refs_.find(id);
    return it == refs_.end() ? nullptr : it->second;
  }

  // The public method `name` taking `args`' types, of the receiver's class (or of the class
  // itself for a static call), found through reflection once and kept; any return type.
  const Method* resolve(JNIEnv* e, uint64_t target, bool isStatic, std::string_view name,
                        const JavaArgs& args) {
    // One letter per argument tells overloads apart: handle 3, method "show" with a string and an
    // integer gives the key "3.show(LI)", or "3:show(LI)" for a static call.
    std::string params;
    for (const JavaArg& a : args) params += std::holds_alternative<std::string>(a) ? 'L' : 'I';
    std::string key = std::to_string(target) + (isStatic ? ":" : ".");
    key.append(name);
    key += '(' + params + ')';
    if (auto it = methods_.find(key); it != methods_.end())
      return it->second.id ? &it->second : nullptr;
    // The id stays null until the last step, so each early return below leaves a failed entry
    // behind. The pointer handed out stays valid as the table grows, since unordered_map does not
    // move its elements.
    Method& m = methods_[key];  // a failed look-up is kept too, and reported once
    // Sixteen covers the at most eleven local references made here plus the three that failed()
    // may add.
    LocalFrame frame(e, 16);
    if (!frame.ok()) return nullptr;
    const jobject t = ref(target);
    const jclass cls = isStatic ? static_cast<jclass>(t) : e->GetObjectClass(t);
    const jclass classClass = e->FindClass("java/lang/Class");
    const jclass stringClass = e->FindClass("java/lang/String");
    const jclass integerClass = e->FindClass("java/lang/Integer");
    // Integer.TYPE is the class of the primitive int. getMethod matches parameter types exactly,
    // so an integer argument finds a method taking int, not one taking Integer or long.
    const jobject intClass = e->GetStaticObjectField(
        integerClass, e->GetStaticFieldID(integerClass, "TYPE", "Ljava/lang/Class;"));
    const jobjectArray types =
        e->NewObjectArray(static_cast<jsize>(args.size()), classClass, nullptr);
    for (size_t i = 0; i < args.size(); ++i)
      e->SetObjectArrayElement(types, static_cast<jsize>(i),
                               params[i] == 'L' ? static_cast<jobject>(stringClass) : intClass);
    const jmethodID getMethod =
        e->GetMethodID(classClass, "getMethod",
                       "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;");
    const jobject reflected =
        e->CallObjectMethod(cls, getMethod, toJava(e, std::string(name)), types);
    const std::string what = "looking up " + std::string(name) + "(" + params + ")";
    if (failed(e, what) || !reflected) return nullptr;
    const jclass methodClass = e->FindClass("java/lang/reflect/Method");
    const jint modifiers =
        e->CallIntMethod(reflected, e->GetMethodID(methodClass, "getModifiers", "()I"));
    if (failed(e, what)) return nullptr;
    constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC
    // getMethod returns static and instance methods alike, while JNI has separate call functions
    // for each; a mismatch must not get as far as invoke.
    if (((modifiers & kStatic) != 0) != isStatic) {
      engineLog().error("java: " + std::string(name) + " is " + (isStatic ? "not " : "") +
                        "static");
      return nullptr;
    }
    const jobject returnType = e->CallObjectMethod(
        reflected, e->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;"));
    if (failed(e, what)) return nullptr;
    // Java counts void as primitive here, so it is found in the table below; an int[] is not
    // primitive and becomes 'L'.
    const bool primitive =
        e->CallBooleanMethod(returnType, e->GetMethodID(classClass, "isPrimitive", "()Z"));
    if (failed(e, what)) return nullptr;
    const auto typeName = static_cast<jstring>(e->CallObjectMethod(
        returnType, e->GetMethodID(classClass, "getName", "()Ljava/lang/String;")));
    if (failed(e, what)) return nullptr;
    static const std::map<std::string, char> kPrimitives = {
        {"void", 'V'}, {"boolean", 'Z'}, {"byte", 'B'},  {"char", 'C'},  {"short", 'S'},
        {"int", 'I'},  {"long", 'J'},    {"float", 'F'}, {"double", 'D'}};
    const auto p = primitive ? kPrimitives.find(fromJava(e, typeName)) : kPrimitives.end();
    m.returns = p == kPrimitives.end() ? 'L' : p->second;
    m.id = e->FromReflectedMethod(reflected);
    return m.id ? &m : nullptr;
  }

  // Calls `method` on the object (or, static, the class) of handle `target`. `want` is the
  // return kind the caller needs ('Z', 'L') or 0 for any; the result goes to `result`.
  bool invoke(uint64_t target, bool isStatic, std::string_view method, const JavaArgs& args,
              char want, jvalue* result) {
    JNIEnv* e = env();
    const jobject t = ref(target);
    // An empty handle ends here without a log line, which is what makes calls on it do nothing.
    if (!e || !t) return false;
    const Method* m = resolve(e, target, isStatic, method, args);
    if (!m) return false;
    // Checked before the call, so a method with the wrong return type is not run at all.
    if (want && m->returns != want) {
      engineLog().error("java: " + std::string(method) + " does not return " +
                        (want == 'Z' ? "a boolean" : "an object"));
      return false;
    }
    // Room for one local reference per string argument, with four more for the result or for what
    // failed() needs.
    LocalFrame frame(e, static_cast<jint>(args.size()) + 4);
    if (!frame.ok()) return false;
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      if (const auto* s = std::get_if<std::string>(&args[i]))
        values[i].l = toJava(e, *s);
      else
        values[i].i = std::get<int32_t>(args[i]);
    }
    // Making a Java string can fail with an exception pending, and no method may be called in that
    // state.
    if (failed(e, "passing the arguments of " + std::string(method))) return false;
    const jvalue* a = values.data();
    jvalue r{};
    const auto cls = static_cast<jclass>(t);
    // JNI has one call function per return type, and using the wrong one is undefined, so the kind
    // found by resolve picks it. The member of r that is filled matches that kind.
    switch (m->returns) {
      case 'V':
        isStatic ? e->CallStaticVoidMethodA(cls, m->id, a) : e->CallVoidMethodA(t, m->id, a);
        break;
      case 'Z':
        r.z = isStatic ? e->CallStaticBooleanMethodA(cls, m->id, a)
                       : e->CallBooleanMethodA(t, m->id, a);
        break;
      case 'B':
        r.b = isStatic ? e->CallStaticByteMethodA(cls, m->id, a) : e->CallByteMethodA(t, m->id, a);
        break;
      case 'C':
        r.c = isStatic ? e->CallStaticCharMethodA(cls, m->id, a) : e->CallCharMethodA(t, m->id, a);
        break;
      case 'S':
        r.s =
            isStatic ? e->CallStaticShortMethodA(cls, m->id, a) : e->CallShortMethodA(t, m->id, a);
        break;
      case 'I':
        r.i = isStatic ? e->CallStaticIntMethodA(cls, m->id, a) : e->CallIntMethodA(t, m->id, a);
        break;
      case 'J':
        r.j = isStatic ? e->CallStaticLongMethodA(cls, m->id, a) : e->CallLongMethodA(t, m->id, a);
        break;
      case 'F':
        r.f =
            isStatic ? e->CallStaticFloatMethodA(cls, m->id, a) : e->CallFloatMethodA(t, m->id, a);
        break;
      case 'D':
        r.d = isStatic ? e->CallStaticDoubleMethodA(cls, m->id, a)
                       : e->CallDoubleMethodA(t, m->id, a);
        break;
      // Reached for 'L', the one kind without a case of its own.
      default:
        r.l = isStatic ? e->CallStaticObjectMethodA(cls, m->id, a)
                       : e->CallObjectMethodA(t, m->id, a);
        break;
    }
    // After an exception the returned value means nothing, so the caller's result is left
    // untouched.
    if (failed(e, std::string(method))) return false;
    if (result) {
      *result = r;
      // An object result lives on in the caller's frame.
      if (m->returns == 'L') result->l = frame.popKeeping(r.l);
    }
    return true;
  }

  JavaVM* vm_;
  jobject loader_ = nullptr;
  // Owns the global reference behind each handle; entries are added by keep and released in the
  // destructor.
  std::unordered_map<uint64_t, jobject> refs_;
  std::unordered_map<std::string, uint64_t> classes_;
  std::unordered_map<std::string, Method> methods_;
  // Starts at 1 because 0 is the empty handle. Ids are not reused.
  uint64_t next_ = 1;
};

}  // namespace

// The class loader may be null, which leaves only FindClass to find classes. The caller keeps
// ownership of the reference it passes.
std::shared_ptr<AndroidBridge> makeJniAndroidBridge(JavaVM* vm, World& world, jobject classLoader) {
  return std::make_shared<JniAndroidBridge>(vm, world, classLoader);
}

// A bridge of another kind gives default stats.
JniBridgeStats jniBridgeStats(const AndroidBridge& bridge) {
  const auto* jni = dynamic_cast<const JniAndroidBridge*>(&bridge);
  return jni ? jni->stats() : JniBridgeStats{};
}

#ifdef __ANDROID__
// Falls back to the bridge that does nothing when SDL has no JNI environment for this thread.
std::shared_ptr<AndroidBridge> makeDeviceAndroidBridge(World& world) {
  auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  JavaVM* vm = nullptr;
  if (!env || env->GetJavaVM(&vm) != JNI_OK) return makeNullAndroidBridge();
  // SDL returns a new local reference here, which the caller must delete.
  const auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
  jobject loader = nullptr;
  if (activity) {
    const jclass cls = env->GetObjectClass(activity);
    const jmethodID get = env->GetMethodID(cls, "getClassLoader", "()Ljava/lang/ClassLoader;");
    // The activity's loader knows the application's own classes, which FindClass may not see from
    // a native thread.
    loader = get ? env->CallObjectMethod(activity, get) : nullptr;
    // Cleared before the next JNI work; the bridge is then made without a loader.
    if (env->ExceptionCheck()) env->ExceptionClear(), loader = nullptr;
    env->DeleteLocalRef(cls);
  }
  auto bridge = makeJniAndroidBridge(vm, world, loader);
  // The bridge holds its own global reference by now, so the local ones can go; otherwise they
  // would stay until the surrounding native call returns to Java.
  if (loader) env->DeleteLocalRef(loader);
  if (activity) env->DeleteLocalRef(activity);
  return bridge;
}
#endif

}  // namespace bs

#endif  // BS_HAVE_JNI
