// The one instance of the script's record.
#include "state/scriptState.h"

ScriptState scriptState{};
