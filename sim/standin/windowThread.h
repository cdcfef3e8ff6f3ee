// The stand-in's window thread: it hands keyboard messages to the plug-in's handler one by one, in
// the order they were posted, as the game's message procedure does, while the game thread runs
// frames.
#pragma once

#include <cstdint>
#include <functional>

namespace sim {

// Queues a message for the window thread and returns at once.
void postFromWindowThread(std::function<void()> deliver);
// Queues a message and returns once the window thread has handled it.
void sendFromWindowThread(std::function<void()> deliver);
// Returns once every message posted so far has been handled.
void drainWindowThread();

}  // namespace sim
