// What loading and unloading the library does with the script host. DllMain calls these on Windows;
// the simulator's harness calls them directly.
#pragma once

struct HINSTANCE__;

// Registers the script, then the keyboard handler.
void attachPlugin(HINSTANCE__* module);

// Unregisters the script, then the keyboard handler.
void detachPlugin(HINSTANCE__* module);
