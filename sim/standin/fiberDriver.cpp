// The stand-in's script driver, as script hosts of this family run scripts: the script is a fiber
// on the game thread, switched to for its turn and switching back at each wait; keyboard messages
// reach the handler from a window thread of their own, concurrently with the frames.
#include <windows.h>

#include "sim/host/scriptDriver.h"
#include "sim/standin/windowThread.h"

namespace sim::driver {
namespace {

// Plain globals, no thread_local: emulated thread-local storage fails in this DLL. Only the game
// thread switches fibers; the window thread reads gameThread and scriptFiber to answer onScript.
DWORD gameThread = 0;
void* gameFiber = nullptr;
void* scriptFiber = nullptr;
void (*scriptBodyFunction)() = nullptr;
bool bodyReturned = false;
// Which fiber the game thread runs: set on each switch, so no fiber query is needed.
bool inScriptFiber = false;

// The thread's fiber, making one of it the first time.
void* threadFiber() {
    if (void* fiber = ConvertThreadToFiber(nullptr)) {
        return fiber;
    }
    // Already a fiber: GetCurrentFiber reads the thread block, which GCC takes for an array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    return GetCurrentFiber();
#pragma GCC diagnostic pop
}

// A fiber must never return (that would end the game thread): it parks until it is deleted.
void WINAPI fiberMain(void*) {
    scriptBodyFunction();
    parkScript();
}

}  // namespace

void createScript(void (*body)()) {
    if (gameThread == 0) {
        gameThread = GetCurrentThreadId();
        gameFiber = threadFiber();
    }
    scriptBodyFunction = body;
    bodyReturned = false;
    // 1 MB, the size of a thread's stack: the plug-in keeps its 4 KB ped buffer on it.
    scriptFiber = CreateFiber(1 << 20, fiberMain, nullptr);
}

void resumeScript() {
    if (scriptFiber != nullptr && !bodyReturned) {
        inScriptFiber = true;
        SwitchToFiber(scriptFiber);
        inScriptFiber = false;
    }
}

void yieldToHost() { SwitchToFiber(gameFiber); }

void parkScript() {
    bodyReturned = true;
    for (;;) {
        SwitchToFiber(gameFiber);
    }
}

bool onScript() { return GetCurrentThreadId() == gameThread && inScriptFiber; }

bool hasScript() { return scriptFiber != nullptr; }

void releaseScript() {
    void* fiber = scriptFiber;
    scriptFiber = nullptr;
    if (fiber != nullptr) {
        DeleteFiber(fiber);
    }
}

// The script is never resumed again: its fiber, stack and all, goes without unwinding.
void abandonScript() { releaseScript(); }

void sendKeyboardMessage(const std::function<void()>& deliver) { sendFromWindowThread(deliver); }

}  // namespace sim::driver
