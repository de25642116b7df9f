// Stand-in jvm.dll: exports JNI_CreateJavaVM and hands out a JavaVM and a
// JNIEnv laid out as in jvm/jni_abi.h. It keeps a tiny world of classes and
// static methods, stores the strings and arrays it is given, and records every
// call (and the array that the launcher class's main receives) in a record file.
//
// Environment:
//   QLN_STANDIN_RECORD  record file (default: record.log beside the DLL)
//   QLN_STANDIN_SCRIPT  behaviour file (default: script.txt beside the DLL, if present)
// The formats are described in standin_script.h and standin_record.h.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jvm/jni_abi.h"
#include "standin_files.h"
#include "standin_record.h"
#include "standin_script.h"

using namespace qln;

namespace {

// Set by DllMain when the DLL is attached; it serves as the window class instance and, when an
// environment variable is absent, to find files beside the DLL.
HMODULE thisModule = nullptr;
// Replaced by each JNI_CreateJavaVM, which deletes the previous one; every JNI function writes
// through it, so none may run before a VM has been created.
standin::Record* record = nullptr;
// Reset to its default and reloaded by each JNI_CreateJavaVM; it decides which classes and methods
// exist, which calls fail, what firstRun returns and what main does.
standin::Script script;

// ---- Objects handed out as references -------------------------------------

struct Object {
    // Deref checks the kind as well as membership, so a string reference passed where an array is
    // expected is caught like an unknown pointer.
    enum class Kind { Class, String, Array, Throwable } kind;
    std::string name;     // class name, element class of an array, or throwable text
    std::u16string text;  // string content
    // Array slots; a slot is nullptr when the array was filled with a null initial value or a null
    // was stored into it.
    std::vector<Object*> elements;
};

// Handed out as a jmethodID; the Call functions choose their behaviour from its name and signature
// alone.
struct Method {
    std::string className;
    std::string name;
    std::string signature;
};

// Every Object ever created; Deref accepts only these. Nothing in this file removes entries
// (DeleteLocalRef only records), so a reference stays valid for the rest of the process, across VM
// creations.
std::set<Object*> liveObjects;
// One class Object per name, searched linearly, so asking for the same class twice yields the same
// jclass; these entries also survive later VM creations.
std::vector<std::pair<std::string, Object*>> classObjects;
// Set by Throw, overwriting any earlier one; read by ExceptionOccurred; cleared by
// ExceptionDescribe, ExceptionClear and each JNI_CreateJavaVM.
Object* pendingException = nullptr;

// Registers the object before returning it, so it becomes a reference Deref accepts.
Object* NewObject(Object::Kind kind, const std::string& name) {
    Object* object = new Object{kind, name, {}, {}};
    liveObjects.insert(object);
    return object;
}

// A reference is simply the Object's address; Deref reverses the cast.
jobject Ref(Object* object) { return reinterpret_cast<jobject>(object); }

// A reference that we never handed out is a fault of the caller: stop loudly.
Object* Deref(jobject ref, Object::Kind kind, const char* function) {
    Object* object = reinterpret_cast<Object*>(ref);
    // A null reference is allowed, so each caller handles it itself, for instance by writing
    // "<null>" or returning 0.
    if (object == nullptr) return nullptr;
    if (liveObjects.count(object) == 0 || object->kind != kind) {
        record->Line(std::string("bad-reference ") + function);
        record->Abort(std::string("bad reference passed to ") + function);
    }
    return object;
}

// The first request for a name creates the object; for example two FindClass calls for the same
// found class return one jclass.
Object* ClassObject(const std::string& name) {
    for (auto& entry : classObjects) {
        if (entry.first == name) return entry.second;
    }
    Object* object = NewObject(Object::Kind::Class, name);
    classObjects.emplace_back(name, object);
    return object;
}

// A JNIEnv belongs to the thread that created the VM; using it elsewhere is a
// fault a real runtime punishes unpredictably, so stop at once and say so.
DWORD creatingThread = 0;

// Compared with the thread recorded by JNI_CreateJavaVM; every JNIEnv function except
// DeleteLocalRef calls this before doing anything else.
void RequireCreatingThread(const char* function) {
    if (GetCurrentThreadId() == creatingThread) return;
    record->Abort(std::string("JNIEnv used on another thread in ") + function);
}

// The text is kept in name as "class: message", the form ExceptionDescribe prints after "Exception
// in thread".
void Throw(const std::string& text) { pendingException = NewObject(Object::Kind::Throwable, text); }

std::string StringText(Object* string) {
    // A null slot prints as "<null>", so a gap in the launcher's argument array shows up in the
    // record.
    return string ? standin::EscapeUtf16(string->text) : std::string("<null>");
}

// ---- Behaviour of the Java side --------------------------------------------

const wchar_t kWindowClass[] = L"QlnStandinJavaWindow";
// Only when ShowJavaWindow runs its own loop does destroying the window post WM_QUIT, which ends
// that loop; in timed mode closing the window leaves pumping untouched.
bool quitWhenWindowCloses = false;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && quitWhenWindowCloses) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Drains the queue, then sleeps until new input arrives or the remaining time is up; the unsigned
// subtraction keeps elapsed correct across a GetTickCount wrap. Example: with 500 ms asked and 200
// gone, it waits at most 300.
void PumpMessagesFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        // With no handles this is an interruptible sleep that wakes on any queued input.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

// Shows a visible top-level window; with a duration, pumps messages that long
// and leaves the window open; without, runs a message loop until it is closed.
void ShowJavaWindow(long milliseconds) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = thisModule;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
    // A negative duration means loop until closed; zero or more means pump that long, so 0 drains
    // the queue once and returns with the window open.
    quitWhenWindowCloses = milliseconds < 0;
    HWND window =
        CreateWindowExW(0, kWindowClass, L"Stand-in Java Window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        40, 40, 320, 200, nullptr, nullptr, thisModule, nullptr);
    record->Line(window ? "window shown" : "window failed");
    if (!window) return;
    if (milliseconds >= 0) {
        PumpMessagesFor(static_cast<DWORD>(milliseconds));
        return;
    }
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; testing for a positive value ends the loop
    // in both cases.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    record->Line("window closed");
}

// Creates the key under HKEY_CURRENT_USER if needed and stores a REG_DWORD value; only failure to
// create or open the key is recorded.
void WriteRegistryMarker(const std::string& key, const std::string& value, DWORD data) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS) {
        record->Line("marker failed");
        return;
    }
    RegSetValueExA(handle, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                   sizeof(data));
    RegCloseKey(handle);
}

// A missing key is silently ignored; only the value is removed, and the key itself stays.
void DeleteRegistryMarker(const std::string& key, const std::string& value) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle) !=
        ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueA(handle, value.c_str());
    RegCloseKey(handle);
}

// Appends CRLF to the text; when the process has no usable handle for the stream, the text is
// dropped silently.
void WriteStream(DWORD which, const std::string& text) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(stream, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Runs main's actions in order; returns when main would return (or throw).
void RunMainActions() {
    using Kind = standin::Action::Kind;
    // Each action is recorded before it runs. Return and Throw end the loop, so later actions
    // never run; Exit records its code first because ExitProcess does not return.
    for (const standin::Action& action : script.mainActions) {
        record->Line("action " + action.text);
        switch (action.kind) {
            case Kind::Return:
                return;
            case Kind::Throw:
                // Leaves the exception pending, so CallVoid records "main-end threw" and the
                // launcher can see it through ExceptionOccurred.
                Throw("java/lang/RuntimeException: thrown by the stand-in main");
                return;
            case Kind::Exit:
                record->Line("exit " + std::to_string(action.number));
                ExitProcess(static_cast<UINT>(action.number));
            case Kind::Sleep:
                Sleep(static_cast<DWORD>(action.number));
                break;
            case Kind::Window:
                ShowJavaWindow(action.number);
                break;
            case Kind::Marker:
                WriteRegistryMarker(action.key, action.value, static_cast<DWORD>(action.number));
                break;
            case Kind::Unmarker:
                DeleteRegistryMarker(action.key, action.value);
                break;
            case Kind::Stdout:
                WriteStream(STD_OUTPUT_HANDLE, action.value);
                break;
            case Kind::Stderr:
                WriteStream(STD_ERROR_HANDLE, action.value);
                break;
        }
    }
}

// ---- JNIEnv functions --------------------------------------------------------

JNIEnv theEnv;
// One JavaVM and one JNIEnv for the whole DLL; BuildTables points them at the slot tables.
JavaVM theVm;

jint QLN_JNICALL GetVersion(JNIEnv*) {
    RequireCreatingThread("GetVersion");
    record->Line("GetVersion");
    // The same version is reported whatever version the init arguments asked for.
    return JNI_VERSION_1_2;
}

// A null name is treated as empty; a class the script does not list leaves NoClassDefFoundError
// pending and returns null.
jclass QLN_JNICALL FindClass(JNIEnv*, const char* name) {
    RequireCreatingThread("FindClass");
    std::string className = name ? name : "";
    bool found = script.HasClass(className);
    record->Line("FindClass " + className + (found ? " found" : " missing"));
    if (!found) {
        Throw("java/lang/NoClassDefFoundError: " + className);
        return nullptr;
    }
    return Ref(ClassObject(className));
}

jthrowable QLN_JNICALL ExceptionOccurred(JNIEnv*) {
    RequireCreatingThread("ExceptionOccurred");
    record->Line(std::string("ExceptionOccurred ") + (pendingException ? "pending" : "none"));
    // The exception stays pending; only Describe or Clear removes it.
    return Ref(pendingException);
}

void QLN_JNICALL ExceptionDescribe(JNIEnv*) {
    RequireCreatingThread("ExceptionDescribe");
    record->Line("ExceptionDescribe");
    if (pendingException) {
        WriteStream(STD_ERROR_HANDLE, "Exception in thread \"main\" " + pendingException->name);
        WriteStream(STD_ERROR_HANDLE, "\tat stand-in frame");
    }
    pendingException = nullptr;
}

void QLN_JNICALL ExceptionClear(JNIEnv*) {
    RequireCreatingThread("ExceptionClear");
    record->Line("ExceptionClear");
    pendingException = nullptr;
}

// No thread check and nothing is freed; the reference stays usable.
void QLN_JNICALL DeleteLocalRef(JNIEnv*, jobject) { record->Line("DeleteLocalRef"); }

// A null class is recorded as "<null>" and reported missing. Each successful lookup allocates a
// new Method, so two lookups of one method give different IDs.
jmethodID QLN_JNICALL GetStaticMethodID(JNIEnv*, jclass cls, const char* name,
                                        const char* signature) {
    RequireCreatingThread("GetStaticMethodID");
    Object* classObject = Deref(cls, Object::Kind::Class, "GetStaticMethodID");
    std::string className = classObject ? classObject->name : "<null>";
    std::string methodName = name ? name : "";
    std::string methodSignature = signature ? signature : "";
    bool found = classObject && script.HasMethod(className, methodName, methodSignature);
    record->Line("GetStaticMethodID " + className + " " + methodName + " " + methodSignature +
                 (found ? " found" : " missing"));
    if (!found) {
        Throw("java/lang/NoSuchMethodError: " + methodName);
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(new Method{className, methodName, methodSignature});
}

// The class is validated, but it is not compared with the method's own class; the method pointer
// is checked only for null.
Method* CheckedMethod(jclass cls, jmethodID method, const char* function) {
    Deref(cls, Object::Kind::Class, function);
    if (method == nullptr) record->Abort(std::string("null method passed to ") + function);
    return reinterpret_cast<Method*>(method);
}

jboolean CallBoolean(const char* function, jclass cls, jmethodID methodId) {
    RequireCreatingThread(function);
    Method* method = CheckedMethod(cls, methodId, function);
    std::string line = std::string(function) + " " + method->className + " " + method->name;
    // Only a method named firstRun consults the script; any other boolean method answers false.
    if (method->name != "firstRun") {
        record->Line(line + " false");
        return JNI_FALSE;
    }
    switch (script.firstRun) {
        case standin::Script::FirstRun::True:
            record->Line(line + " true");
            return JNI_TRUE;
        case standin::Script::FirstRun::False:
            record->Line(line + " false");
            return JNI_FALSE;
        // The call still returns false, but the exception is left pending for the caller to find.
        case standin::Script::FirstRun::Throw:
            record->Line(line + " throw");
            Throw("java/lang/IllegalStateException: thrown by the stand-in firstRun");
            return JNI_FALSE;
    }
    // Reached only if firstRun holds a value outside the three listed cases.
    return JNI_FALSE;
}

// The variadic arguments are never read, because a boolean method here takes none.
jboolean CallStaticBooleanMethod(JNIEnv*, jclass cls, jmethodID method, ...) {
    return CallBoolean("CallStaticBooleanMethod", cls, method);
}

jboolean QLN_JNICALL CallStaticBooleanMethodV(JNIEnv*, jclass cls, jmethodID method, va_list) {
    return CallBoolean("CallStaticBooleanMethodV", cls, method);
}

jboolean QLN_JNICALL CallStaticBooleanMethodA(JNIEnv*, jclass cls, jmethodID method,
                                              const jvalue*) {
    return CallBoolean("CallStaticBooleanMethodA", cls, method);
}

// This needs an exact name and descriptor match; a main declared "()V" is called like any other
// void method, without argument logging or actions.
bool IsMainSignature(const Method& method) {
    return method.name == "main" && method.signature == "([Ljava/lang/String;)V";
}

// The wall-clock moment as a FILETIME count (100 ns units since 1601), as precise as the
// system offers; benchmarks compare it with the moment the process was started.
unsigned long long NowFileTime() {
    using PreciseFn = VOID(WINAPI*)(LPFILETIME);
    // Looked up once; when kernel32 lacks the precise function, the coarser
    // GetSystemTimeAsFileTime is used.
    static PreciseFn precise = reinterpret_cast<PreciseFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME now;
    if (precise != nullptr) {
        precise(&now);
    } else {
        GetSystemTimeAsFileTime(&now);
    }
    // Joins the two 32-bit halves into one 64-bit count.
    return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// A main method records the moment and the array it received, element by element, then acts.
void CallVoid(const char* function, jclass cls, jmethodID methodId, jobject firstArgument) {
    // For main with two arguments, the record gains "main-time N", "args 2", "arg 0 …" and "arg 1
    // …", then the actions' lines and "main-end returned" or "main-end threw".
    RequireCreatingThread(function);
    Method* method = CheckedMethod(cls, methodId, function);
    record->Line(std::string(function) + " " + method->className + " " + method->name);
    if (!IsMainSignature(*method)) return;
    record->Line("main-time " + std::to_string(NowFileTime()));
    // The argument must be an array made by NewObjectArray; a null one is recorded as "args null".
    Object* array = Deref(firstArgument, Object::Kind::Array, function);
    if (array == nullptr) {
        record->Line("args null");
    } else {
        record->Line("args " + std::to_string(array->elements.size()));
        for (size_t i = 0; i < array->elements.size(); ++i) {
            record->Line("arg " + std::to_string(i) + " " + StringText(array->elements[i]));
        }
    }
    RunMainActions();
    record->Line(pendingException ? "main-end threw" : "main-end returned");
}

// Only main takes an argument; other methods are called without any.
bool TakesStringArray(jmethodID method) {
    // Decides whether a variadic argument exists to read; pulling one for a method that takes none
    // would read whatever the caller left on its list.
    return method && IsMainSignature(*reinterpret_cast<Method*>(method));
}

void CallStaticVoidMethod(JNIEnv*, jclass cls, jmethodID method, ...) {
    jobject first = nullptr;
    if (TakesStringArray(method)) {
        va_list args;
        va_start(args, method);
        first = va_arg(args, jobject);
        va_end(args);
    }
    CallVoid("CallStaticVoidMethod", cls, method, first);
}

void QLN_JNICALL CallStaticVoidMethodV(JNIEnv*, jclass cls, jmethodID method, va_list args) {
    // Takes the first argument from the caller's list only for main.
    jobject first = TakesStringArray(method) ? va_arg(args, jobject) : nullptr;
    CallVoid("CallStaticVoidMethodV", cls, method, first);
}

void QLN_JNICALL CallStaticVoidMethodA(JNIEnv*, jclass cls, jmethodID method, const jvalue* args) {
    // A null argument array is treated as a null argument.
    CallVoid("CallStaticVoidMethodA", cls, method, args ? args[0].l : nullptr);
}

jstring QLN_JNICALL NewString(JNIEnv*, const jchar* units, jsize length) {
    RequireCreatingThread("NewString");
    // The length counts UTF-16 units; a scripted failure, a negative length or null units with a
    // positive length leave OutOfMemoryError pending and return null. Null units with length 0
    // give an empty string.
    if (script.Fails("NewString") || length < 0 || (units == nullptr && length > 0)) {
        record->Line("NewString failed");
        Throw("java/lang/OutOfMemoryError: NewString");
        return nullptr;
    }
    Object* string = NewObject(Object::Kind::String, "java/lang/String");
    string->text.assign(units ? units : u"", static_cast<size_t>(length));
    record->Line("NewString " + StringText(string));
    return Ref(string);
}

jsize QLN_JNICALL GetStringLength(JNIEnv*, jstring text) {
    RequireCreatingThread("GetStringLength");
    Object* string = Deref(text, Object::Kind::String, "GetStringLength");
    // Counts UTF-16 units; a null string gives 0.
    return string ? static_cast<jsize>(string->text.size()) : 0;
}

jsize QLN_JNICALL GetArrayLength(JNIEnv*, jarray ref) {
    RequireCreatingThread("GetArrayLength");
    Object* array = Deref(ref, Object::Kind::Array, "GetArrayLength");
    return array ? static_cast<jsize>(array->elements.size()) : 0;
}

jobjectArray QLN_JNICALL NewObjectArray(JNIEnv*, jsize length, jclass elementClass,
                                        jobject initial) {
    RequireCreatingThread("NewObjectArray");
    // A null element class is not an abort but a failure: it leaves OutOfMemoryError pending.
    Object* classObject = Deref(elementClass, Object::Kind::Class, "NewObjectArray");
    std::string className = classObject ? classObject->name : "<null>";
    if (script.Fails("NewObjectArray") || length < 0 || classObject == nullptr) {
        record->Line("NewObjectArray " + std::to_string(length) + " " + className + " failed");
        Throw("java/lang/OutOfMemoryError: NewObjectArray");
        return nullptr;
    }
    Object* array = NewObject(Object::Kind::Array, className);
    // The initial value must be a string or null; with length 3 and a null initial value, all
    // three slots are null.
    Object* fill = Deref(initial, Object::Kind::String, "NewObjectArray");
    array->elements.assign(static_cast<size_t>(length), fill);
    record->Line("NewObjectArray " + std::to_string(length) + " " + className);
    return Ref(array);
}

jobject QLN_JNICALL GetObjectArrayElement(JNIEnv*, jobjectArray ref, jsize index) {
    RequireCreatingThread("GetObjectArrayElement");
    Object* array = Deref(ref, Object::Kind::Array, "GetObjectArrayElement");
    // A null array is handled like an out-of-range index: ArrayIndexOutOfBoundsException is left
    // pending and null returned.
    if (!array || index < 0 || static_cast<size_t>(index) >= array->elements.size()) {
        Throw("java/lang/ArrayIndexOutOfBoundsException: " + std::to_string(index));
        return nullptr;
    }
    // Returns the stored pointer itself; no new reference object is made.
    return Ref(array->elements[index]);
}

void QLN_JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray ref, jsize index, jobject value) {
    RequireCreatingThread("SetObjectArrayElement");
    Object* array = Deref(ref, Object::Kind::Array, "SetObjectArrayElement");
    // The value is checked before the index, so a value of the wrong kind stops the run even when
    // the index is also out of range.
    Object* string = Deref(value, Object::Kind::String, "SetObjectArrayElement");
    if (!array || index < 0 || static_cast<size_t>(index) >= array->elements.size()) {
        record->Line("SetObjectArrayElement " + std::to_string(index) + " out-of-bounds");
        Throw("java/lang/ArrayIndexOutOfBoundsException: " + std::to_string(index));
        return;
    }
    array->elements[index] = string;
    record->Line("SetObjectArrayElement " + std::to_string(index) + " " + StringText(string));
}

// ---- JavaVM functions ------------------------------------------------------

jint QLN_JNICALL DestroyJavaVM(JavaVM*) {
    // Only records the call; objects and class entries stay, and a later JNI_CreateJavaVM resets
    // just the record, script and pending exception.
    record->Line("DestroyJavaVM");
    return JNI_OK;
}

// The stand-in has one JNIEnv, for the creating thread; other threads cannot attach.
jint QLN_JNICALL AttachCurrentThread(JavaVM*, void** env, void*) {
    // Serves both the plain and the daemon attach slots; only the creating thread receives the one
    // JNIEnv.
    bool creator = GetCurrentThreadId() == creatingThread;
    record->Line(creator ? "AttachCurrentThread" : "AttachCurrentThread refused");
    if (!creator) return JNI_ERR;
    if (env) *env = &theEnv;
    return JNI_OK;
}

jint QLN_JNICALL DetachCurrentThread(JavaVM*) {
    record->Line("DetachCurrentThread");
    return JNI_OK;
}

// The requested version is ignored; any other thread gets a null env and JNI_EDETACHED.
jint QLN_JNICALL GetEnv(JavaVM*, void** env, jint) {
    bool creator = GetCurrentThreadId() == creatingThread;
    record->Line(creator ? "GetEnv" : "GetEnv detached");
    if (env) *env = creator ? &theEnv : nullptr;
    return creator ? JNI_OK : JNI_EDETACHED;
}

// ---- Function tables -----------------------------------------------------------

// Every slot we do not implement traps with its index. The tables are longer
// than the named part, so a caller that indexes too far also hits a trap.
constexpr int kEnvTableSize = 240;
constexpr int kInvokeTableSize = 16;

// Each index gets its own instantiation, so the record names exactly which slot was called.
template <int Index>
void QLN_JNICALL UnexpectedEnvCall() {
    record->Line("unexpected env " + std::to_string(Index));
    record->Abort("unexpected JNI call " + std::to_string(Index));
}

template <int Index>
void QLN_JNICALL UnexpectedVmCall() {
    record->Line("unexpected vm " + std::to_string(Index));
    record->Abort("unexpected JNI invocation call " + std::to_string(Index));
}

// The fold expression stores one trap per index, from 0 up to the table size minus one.
template <size_t... Index>
void FillEnvTraps(void** slots, std::index_sequence<Index...>) {
    ((slots[Index] = reinterpret_cast<void*>(&UnexpectedEnvCall<Index>)), ...);
}

template <size_t... Index>
void FillVmTraps(void** slots, std::index_sequence<Index...>) {
    ((slots[Index] = reinterpret_cast<void*>(&UnexpectedVmCall<Index>)), ...);
}

// Raw tables whose addresses become the function pointers of theEnv and theVm; the kJni slot
// indices from jni_abi.h decide where each function lands.
void* envSlots[kEnvTableSize];
void* vmSlots[kInvokeTableSize];

template <typename Fn>
void* Slot(Fn function) {
    return reinterpret_cast<void*>(function);
}

void BuildTables() {
    // Traps must be laid down first; the implemented functions then overwrite their slots, and the
    // reverse order would turn every call into a trap.
    FillEnvTraps(envSlots, std::make_index_sequence<kEnvTableSize>());
    FillVmTraps(vmSlots, std::make_index_sequence<kInvokeTableSize>());

    envSlots[kJniGetVersion] = Slot(&GetVersion);
    envSlots[kJniFindClass] = Slot(&FindClass);
    envSlots[kJniExceptionOccurred] = Slot(&ExceptionOccurred);
    envSlots[kJniExceptionDescribe] = Slot(&ExceptionDescribe);
    envSlots[kJniExceptionClear] = Slot(&ExceptionClear);
    envSlots[kJniDeleteLocalRef] = Slot(&DeleteLocalRef);
    envSlots[kJniGetStaticMethodID] = Slot(&GetStaticMethodID);
    envSlots[kJniCallStaticBooleanMethod] = Slot(&CallStaticBooleanMethod);
    envSlots[kJniCallStaticBooleanMethodV] = Slot(&CallStaticBooleanMethodV);
    envSlots[kJniCallStaticBooleanMethodA] = Slot(&CallStaticBooleanMethodA);
    envSlots[kJniCallStaticVoidMethod] = Slot(&CallStaticVoidMethod);
    envSlots[kJniCallStaticVoidMethodV] = Slot(&CallStaticVoidMethodV);
    envSlots[kJniCallStaticVoidMethodA] = Slot(&CallStaticVoidMethodA);
    envSlots[kJniNewString] = Slot(&NewString);
    envSlots[kJniGetStringLength] = Slot(&GetStringLength);
    envSlots[kJniGetArrayLength] = Slot(&GetArrayLength);
    envSlots[kJniNewObjectArray] = Slot(&NewObjectArray);
    envSlots[kJniGetObjectArrayElement] = Slot(&GetObjectArrayElement);
    envSlots[kJniSetObjectArrayElement] = Slot(&SetObjectArrayElement);

    vmSlots[kJniDestroyJavaVM] = Slot(&DestroyJavaVM);
    vmSlots[kJniAttachCurrentThread] = Slot(&AttachCurrentThread);
    vmSlots[kJniDetachCurrentThread] = Slot(&DetachCurrentThread);
    vmSlots[kJniGetEnv] = Slot(&GetEnv);
    vmSlots[kJniAttachCurrentThreadAsDaemon] = Slot(&AttachCurrentThread);

    theEnv.functions = reinterpret_cast<const JniNativeInterface*>(envSlots);
    theVm.functions = reinterpret_cast<const JniInvokeInterface*>(vmSlots);
}

// GetEnvironmentVariableW returns 0 when the variable is unset and the needed size when the buffer
// is too small; both cases fall back to the DLL's directory joined with the default name.
std::wstring EnvironmentPath(const wchar_t* name, const wchar_t* besideDll) {
    wchar_t value[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableW(name, value, sizeof(value) / sizeof(value[0]));
    if (length > 0 && length < sizeof(value) / sizeof(value[0])) return value;
    return standin::ModuleDirectory(thisModule) + besideDll;
}

void RecordInitArgs(const JavaVMInitArgs* args) {
    if (args == nullptr) {
        record->Line("create args null");
        return;
    }
    char header[160];
    snprintf(header, sizeof(header),
             "create pid=%lu version=0x%08lx options=%ld ignoreUnrecognized=%d",
             static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(args->version), static_cast<long>(args->nOptions),
             args->ignoreUnrecognized ? 1 : 0);
    record->Line(header);
    // The loop also stops at once when options is null, even if nOptions is positive.
    for (jint i = 0; i < args->nOptions && args->options; ++i) {
        const char* option = args->options[i].optionString;
        record->Line("option " + (option ? standin::EscapeAnsi(option) : std::string("<null>")));
    }
}

// A runtime refuses init arguments of a JNI version it does not know.
bool SupportedVersion(const JavaVMInitArgs* args) {
    // Null init arguments count as unsupported.
    return args && (args->version == JNI_VERSION_1_2 || args->version == 0x00010004 ||
                    args->version == 0x00010006 || args->version == 0x00010008);
}

}  // namespace

extern "C" QLN_JNIEXPORT jint QLN_JNICALL JNI_CreateJavaVM(JavaVM** pvm, void** penv, void* args) {
    // The record is opened before the script is loaded, because Load takes it; tables are rebuilt
    // and the caller becomes the creating thread on every call.
    std::wstring recordPath = EnvironmentPath(L"QLN_STANDIN_RECORD", L"record.log");
    delete record;
    record = new standin::Record(recordPath);
    script = standin::Script();
    pendingException = nullptr;
    script.Load(EnvironmentPath(L"QLN_STANDIN_SCRIPT", L"script.txt"), record);
    BuildTables();

    creatingThread = GetCurrentThreadId();
    const JavaVMInitArgs* initArgs = static_cast<const JavaVMInitArgs*>(args);
    RecordInitArgs(initArgs);
    jint result = script.createResult;
    // A non-OK result from the script wins; the version check only turns an OK result into
    // JNI_EVERSION.
    if (result == JNI_OK && !SupportedVersion(initArgs)) result = JNI_EVERSION;
    record->Line("create-result " + std::to_string(result));
    if (result != JNI_OK) return result;
    // The out pointers are written only on success and only when they are non-null.
    if (pvm) *pvm = &theVm;
    if (penv) *penv = &theEnv;
    return JNI_OK;
}

#ifdef QLN_STANDIN_BIN_DEPENDENCY
// This variant imports a library from the runtime's bin directory.
extern "C" __declspec(dllimport) int QlnStandinRuntimeDependency();
// Forwards to an imported function, so loading this variant needs that library to be found when
// the DLL loads.
extern "C" QLN_JNIEXPORT int QlnStandinUsesBinDependency() { return QlnStandinRuntimeDependency(); }
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Other notification reasons are ignored.
    if (reason == DLL_PROCESS_ATTACH) thisModule = instance;
    return TRUE;
}
