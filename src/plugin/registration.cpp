// Registration with the script host; nothing else happens at load or unload.
#include "plugin/registration.h"

#include "host/scriptHost.h"
#include "input/keyStateTable.h"
#include "plugin/scriptMain.h"

void attachPlugin(HINSTANCE__* module) {
    scriptRegister(module, scriptMain);
    keyboardHandlerRegister(keyboardHandler);
}

void detachPlugin(HINSTANCE__* module) {
    scriptUnregister(module);
    keyboardHandlerUnregister(keyboardHandler);
}
