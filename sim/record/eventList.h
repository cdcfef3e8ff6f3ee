// The trace's events, the one list of them: the enumeration sim::Event (recordKinds.h) and the name
// each is written with (trace.cpp) are made from it. Included with EVENT defined by the includer. A
// line names the event and, after it, the numbers and texts it carries (TraceRecord::args and
// ::texts); readers take them from there and never from the detail's words.
EVENT(scriptStarted)
EVENT(keyDown)          // args {key code, 1 with auto-repeat}
EVENT(keyUp)            // args {key code}
EVENT(wait)             // args {ms}
EVENT(fileStatus)       // args {status}, texts {path}
EVENT(profileRead)      // args {default, the value the plug-in got}, texts {section, key}
EVENT(profileWrite)     // texts {section, key, value}
EVENT(globalPtr)        // args {index}
EVENT(worldGetAllPeds)  // args {peds listed, capacity}
EVENT(fadeOut)
EVENT(fadeIn)
EVENT(animDictUnknown)
EVENT(animFailed)
EVENT(effectStarted)  // args {handle, entity, bone}, texts {effect name}
EVENT(effectStopped)  // args {handle}
EVENT(effectEnded)    // args {handle}
EVENT(effectFailed)
EVENT(modelSwitched)  // args {old ped, new ped, model hash}
EVENT(explosion)
EVENT(bullet)
EVENT(violation)
