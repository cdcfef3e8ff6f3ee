// The trace's events, the one list of them: the enumeration sim::Event (recordKinds.h), the name
// each is written with (trace.cpp) and what a saved trace's event must carry (storyFile.cpp) are made
// from it. Included with EVENT defined by the includer. A line names the event, how many numbers and
// texts it carries at least (TraceRecord::args and ::texts), and in a comment what they are; readers
// take them from there and never from the detail's words.
EVENT(scriptStarted, 0, 0)
EVENT(keyDown, 2, 0)          // args {key code, 1 with auto-repeat}
EVENT(keyUp, 1, 0)            // args {key code}
EVENT(wait, 1, 0)             // args {ms}
EVENT(fileStatus, 1, 1)       // args {status}, texts {path}
EVENT(profileRead, 2, 2)      // args {default, the value the plug-in got}, texts {section, key}
EVENT(profileWrite, 0, 3)     // texts {section, key, value}
EVENT(globalPtr, 1, 0)        // args {index}
EVENT(worldGetAllPeds, 2, 0)  // args {peds listed, capacity}
EVENT(fadeOut, 0, 0)
EVENT(fadeIn, 0, 0)
EVENT(animDictUnknown, 0, 0)
EVENT(animFailed, 0, 0)
EVENT(effectStarted, 3, 1)  // args {handle, entity, bone}, texts {effect name}
EVENT(effectStopped, 1, 0)  // args {handle}
EVENT(effectEnded, 1, 0)    // args {handle}
EVENT(effectFailed, 0, 0)
EVENT(modelSwitched, 3, 0)  // args {old ped, new ped, model hash}
EVENT(explosion, 0, 0)
EVENT(bullet, 0, 0)
EVENT(violation, 0, 0)
