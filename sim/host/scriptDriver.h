// How the host runs the script and hands it keyboard messages, chosen at link time: natively a
// thread handed control strictly in turn (threadDriver.cpp), in the Windows stand-in a fiber on the
// game thread and a window thread for the keys (sim/standin/fiberDriver.cpp).
#pragma once

#include <functional>

namespace sim::driver {

// Makes the script's context; body runs on the first resume. One script at a time.
void createScript(void (*body)());
// Host side: lets the script run until it yields or its body returns.
void resumeScript();
// Script side: hands control back to the host; returns once the host resumes the script.
void yieldToHost();
// True when the caller runs as the script.
bool onScript();
// True from createScript until the context is released or abandoned.
bool hasScript();
// Host side, once the body has returned: frees the context.
void releaseScript();
// Host side: drops a script parked in a wait without ever running it again.
void abandonScript();
// Script side, where a fault in the plug-in's script was caught (the stand-in's fiber only): the
// script stops where it stood, as if its body had returned, and control goes back to the host.
[[noreturn]] void parkScript();

// Hands one keyboard message to deliver: natively on the calling thread, in the stand-in on the
// window thread, waiting until it has been handled.
void sendKeyboardMessage(const std::function<void()>& deliver);

}  // namespace sim::driver
