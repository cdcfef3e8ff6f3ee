// The one instance of the script's record.
#include "plugin/scriptState.h"

ScriptState scriptState{};
