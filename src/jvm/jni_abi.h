// Binary interface of the Java Native Interface as far as the launcher and the
// stand-in runtime use it: the primitive types, the JNIEnv function table, the
// JavaVM invocation table and the init-argument structures of JNI_CreateJavaVM.
//
// Both tables are arrays of function pointers whose positions are fixed by the
// JNI function-table numbering; a runtime fills every position, we name only
// the ones we call. Slots are kept as void* and cast to their typed form in the
// small inline accessors below, so the layout can be checked by index alone.
#pragma once

#include <cstdint>

// On 32-bit Windows every fixed-argument JNI function uses __stdcall. The
// variadic Call...Method functions cannot be __stdcall (the callee could not
// pop an unknown number of bytes), so they use the C calling convention there.
#if defined(_WIN32) && !defined(_WIN64)
#define QLN_JNICALL __stdcall
#else
#define QLN_JNICALL
#endif

#if defined(_WIN32)
#define QLN_JNIEXPORT __declspec(dllexport)
#else
#define QLN_JNIEXPORT __attribute__((visibility("default")))
#endif

namespace qln {

using jint = int32_t;
using jlong = int64_t;
using jbyte = int8_t;
using jboolean = uint8_t;
using jchar = char16_t;  // UTF-16 code unit, as std::u16string holds it
using jshort = int16_t;
using jfloat = float;
using jdouble = double;
using jsize = jint;

// References are opaque to the caller; only the runtime knows what they point at.
struct JniObjectTag;
using jobject = JniObjectTag*;
using jclass = jobject;
using jstring = jobject;
using jthrowable = jobject;
using jarray = jobject;
using jobjectArray = jobject;

struct JniMethodTag;
using jmethodID = JniMethodTag*;

union jvalue {
    jboolean z;
    jbyte b;
    jchar c;
    jshort s;
    jint i;
    jlong j;
    jfloat f;
    jdouble d;
    jobject l;
};

constexpr jboolean JNI_FALSE = 0;
constexpr jboolean JNI_TRUE = 1;

constexpr jint JNI_OK = 0;
constexpr jint JNI_ERR = -1;
constexpr jint JNI_EDETACHED = -2;
constexpr jint JNI_EVERSION = -3;

constexpr jint JNI_VERSION_1_1 = 0x00010001;
constexpr jint JNI_VERSION_1_2 = 0x00010002;

// Positions in the JNIEnv function table. Slots 0-3 are reserved.
enum JniEnvSlot : int {
    kJniGetVersion = 4,
    kJniDefineClass = 5,
    kJniFindClass = 6,
    kJniExceptionOccurred = 15,
    kJniExceptionDescribe = 16,
    kJniExceptionClear = 17,
    kJniDeleteLocalRef = 23,
    kJniGetStaticMethodID = 113,
    kJniCallStaticObjectMethod = 114,
    kJniCallStaticBooleanMethod = 117,
    kJniCallStaticBooleanMethodV = 118,
    kJniCallStaticBooleanMethodA = 119,
    kJniCallStaticVoidMethod = 141,
    kJniCallStaticVoidMethodV = 142,
    kJniCallStaticVoidMethodA = 143,
    kJniNewString = 163,
    kJniGetStringLength = 164,
    kJniGetArrayLength = 171,
    kJniNewObjectArray = 172,
    kJniGetObjectArrayElement = 173,
    kJniSetObjectArrayElement = 174,
    // One past the highest slot used here. Runtimes have more slots behind it;
    // we never read them.
    kJniEnvSlotCount = 175,
};

// The table is built from regular groups; deriving the positions from them
// guards against a slip in the numbers above. Each Call<Type>Method comes in
// three forms (variadic, V, A) for ten result types (Object, Boolean, Byte,
// Char, Short, Int, Long, Float, Double, Void); field accessors exist for nine.
constexpr int kJniResultTypes = 10;
constexpr int kJniFieldTypes = 9;
constexpr int kJniGetMethodID = 33;
static_assert(kJniGetStaticMethodID ==
                  kJniGetMethodID + 1 + 2 * 3 * kJniResultTypes + 1 + 2 * kJniFieldTypes,
              "virtual and non-virtual calls, GetFieldID, Get/Set<Type>Field precede it");
static_assert(kJniCallStaticBooleanMethod == kJniCallStaticObjectMethod + 3, "");
static_assert(kJniCallStaticVoidMethod == kJniCallStaticObjectMethod + 3 * (kJniResultTypes - 1),
              "Void is the last result type");
static_assert(kJniNewString ==
                  kJniCallStaticObjectMethod + 3 * kJniResultTypes + 1 + 2 * kJniFieldTypes,
              "GetStaticFieldID and GetStatic/SetStatic<Type>Field lie between");
static_assert(kJniGetArrayLength == kJniNewString + 8,
              "string length, chars, UTF forms and their releases lie between");

// Positions in the JavaVM invocation table. Slots 0-2 are reserved.
enum JniInvokeSlot : int {
    kJniDestroyJavaVM = 3,
    kJniAttachCurrentThread = 4,
    kJniDetachCurrentThread = 5,
    kJniGetEnv = 6,
    kJniAttachCurrentThreadAsDaemon = 7,
    kJniInvokeSlotCount = 8,
};

struct JniNativeInterface {
    void* slots[kJniEnvSlotCount];
};

struct JniInvokeInterface {
    void* slots[kJniInvokeSlotCount];
};

struct JNIEnv;
struct JavaVM;

// Typed forms of the slots we call.
using JniGetVersionFn = jint(QLN_JNICALL*)(JNIEnv*);
using JniFindClassFn = jclass(QLN_JNICALL*)(JNIEnv*, const char*);
using JniExceptionOccurredFn = jthrowable(QLN_JNICALL*)(JNIEnv*);
using JniExceptionDescribeFn = void(QLN_JNICALL*)(JNIEnv*);
using JniExceptionClearFn = void(QLN_JNICALL*)(JNIEnv*);
using JniDeleteLocalRefFn = void(QLN_JNICALL*)(JNIEnv*, jobject);
using JniGetStaticMethodIDFn = jmethodID(QLN_JNICALL*)(JNIEnv*, jclass, const char*, const char*);
using JniCallStaticBooleanMethodFn = jboolean (*)(JNIEnv*, jclass, jmethodID, ...);
using JniCallStaticBooleanMethodAFn = jboolean(QLN_JNICALL*)(JNIEnv*, jclass, jmethodID,
                                                             const jvalue*);
using JniCallStaticVoidMethodFn = void (*)(JNIEnv*, jclass, jmethodID, ...);
using JniCallStaticVoidMethodAFn = void(QLN_JNICALL*)(JNIEnv*, jclass, jmethodID, const jvalue*);
using JniNewStringFn = jstring(QLN_JNICALL*)(JNIEnv*, const jchar*, jsize);
using JniGetStringLengthFn = jsize(QLN_JNICALL*)(JNIEnv*, jstring);
using JniGetArrayLengthFn = jsize(QLN_JNICALL*)(JNIEnv*, jarray);
using JniNewObjectArrayFn = jobjectArray(QLN_JNICALL*)(JNIEnv*, jsize, jclass, jobject);
using JniGetObjectArrayElementFn = jobject(QLN_JNICALL*)(JNIEnv*, jobjectArray, jsize);
using JniSetObjectArrayElementFn = void(QLN_JNICALL*)(JNIEnv*, jobjectArray, jsize, jobject);

using JniDestroyJavaVMFn = jint(QLN_JNICALL*)(JavaVM*);
using JniAttachCurrentThreadFn = jint(QLN_JNICALL*)(JavaVM*, void**, void*);
using JniDetachCurrentThreadFn = jint(QLN_JNICALL*)(JavaVM*);
using JniGetEnvFn = jint(QLN_JNICALL*)(JavaVM*, void**, jint);

// The environment a runtime hands out: a pointer to its function table. The
// member functions only index the table; they add no state.
struct JNIEnv {
    const JniNativeInterface* functions;

    template <typename Fn>
    Fn Slot(int index) const {
        return reinterpret_cast<Fn>(functions->slots[index]);
    }

    jint GetVersion() { return Slot<JniGetVersionFn>(kJniGetVersion)(this); }
    jclass FindClass(const char* name) { return Slot<JniFindClassFn>(kJniFindClass)(this, name); }
    jthrowable ExceptionOccurred() {
        return Slot<JniExceptionOccurredFn>(kJniExceptionOccurred)(this);
    }
    void ExceptionDescribe() { Slot<JniExceptionDescribeFn>(kJniExceptionDescribe)(this); }
    void ExceptionClear() { Slot<JniExceptionClearFn>(kJniExceptionClear)(this); }
    void DeleteLocalRef(jobject ref) { Slot<JniDeleteLocalRefFn>(kJniDeleteLocalRef)(this, ref); }
    jmethodID GetStaticMethodID(jclass cls, const char* name, const char* signature) {
        return Slot<JniGetStaticMethodIDFn>(kJniGetStaticMethodID)(this, cls, name, signature);
    }
    template <typename... Args>
    jboolean CallStaticBooleanMethod(jclass cls, jmethodID method, Args... args) {
        return Slot<JniCallStaticBooleanMethodFn>(kJniCallStaticBooleanMethod)(this, cls, method,
                                                                               args...);
    }
    jboolean CallStaticBooleanMethodA(jclass cls, jmethodID method, const jvalue* args) {
        return Slot<JniCallStaticBooleanMethodAFn>(kJniCallStaticBooleanMethodA)(this, cls, method,
                                                                                 args);
    }
    template <typename... Args>
    void CallStaticVoidMethod(jclass cls, jmethodID method, Args... args) {
        Slot<JniCallStaticVoidMethodFn>(kJniCallStaticVoidMethod)(this, cls, method, args...);
    }
    void CallStaticVoidMethodA(jclass cls, jmethodID method, const jvalue* args) {
        Slot<JniCallStaticVoidMethodAFn>(kJniCallStaticVoidMethodA)(this, cls, method, args);
    }
    jstring NewString(const jchar* units, jsize length) {
        return Slot<JniNewStringFn>(kJniNewString)(this, units, length);
    }
    jsize GetStringLength(jstring text) {
        return Slot<JniGetStringLengthFn>(kJniGetStringLength)(this, text);
    }
    jsize GetArrayLength(jarray array) {
        return Slot<JniGetArrayLengthFn>(kJniGetArrayLength)(this, array);
    }
    jobjectArray NewObjectArray(jsize length, jclass elementClass, jobject initial) {
        return Slot<JniNewObjectArrayFn>(kJniNewObjectArray)(this, length, elementClass, initial);
    }
    jobject GetObjectArrayElement(jobjectArray array, jsize index) {
        return Slot<JniGetObjectArrayElementFn>(kJniGetObjectArrayElement)(this, array, index);
    }
    void SetObjectArrayElement(jobjectArray array, jsize index, jobject value) {
        Slot<JniSetObjectArrayElementFn>(kJniSetObjectArrayElement)(this, array, index, value);
    }
};

// The virtual machine handle: a pointer to the invocation table.
struct JavaVM {
    const JniInvokeInterface* functions;

    template <typename Fn>
    Fn Slot(int index) const {
        return reinterpret_cast<Fn>(functions->slots[index]);
    }

    jint DestroyJavaVM() { return Slot<JniDestroyJavaVMFn>(kJniDestroyJavaVM)(this); }
    jint AttachCurrentThread(void** env, void* args) {
        return Slot<JniAttachCurrentThreadFn>(kJniAttachCurrentThread)(this, env, args);
    }
    jint DetachCurrentThread() {
        return Slot<JniDetachCurrentThreadFn>(kJniDetachCurrentThread)(this);
    }
    jint GetEnv(void** env, jint version) {
        return Slot<JniGetEnvFn>(kJniGetEnv)(this, env, version);
    }
};

struct JavaVMOption {
    char* optionString;
    void* extraInfo;
};

struct JavaVMInitArgs {
    jint version;
    jint nOptions;
    JavaVMOption* options;
    jboolean ignoreUnrecognized;
};

// Exported by jvm.dll under the undecorated name "JNI_CreateJavaVM".
// penv receives a JNIEnv*; args points at a JavaVMInitArgs.
using CreateJavaVMFn = jint(QLN_JNICALL*)(JavaVM** pvm, void** penv, void* args);

// The layout is the binary contract with every runtime: one pointer per slot,
// one pointer per handle.
static_assert(sizeof(JNIEnv) == sizeof(void*), "JNIEnv is a pointer to the table");
static_assert(sizeof(JavaVM) == sizeof(void*), "JavaVM is a pointer to the table");
static_assert(sizeof(jvalue) == 8, "jvalue holds a jlong");

}  // namespace qln
