// The recorder's seams: linked with --wrap for every host and platform function the plug-in calls,
// so that the plug-in's own objects, the very ones in Cinderhoof.asi, reach the recorder first and
// the layer beneath through it (in the diagnostic DLL the host's imports and the Windows backend).
#include "diagnostic/recorder.h"

extern "C" {
#define SEAM(name, form, result, parameters, arguments)    \
    result wrap##form parameters __asm__("__wrap_" #name); \
    result wrap##form parameters { return recorded##form arguments; }
#include "diagnostic/seamList.h"
}
