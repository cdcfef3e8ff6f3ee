// The Wine harness's cases, the one list of them: harness.cpp dispatches on it and
// tests/wine/CMakeLists.txt makes a ctest case of each (wine.NAME). A line names the case, its
// function in harness.cpp, and how it runs: `alone`, in a scratch folder of its own; `lockedFolder`,
// through lockedFolder.cmake in a folder that refuses new files; `bench`, only by tools/bench.
// Included with HARNESS_CASE defined by the includer; one case a line, as CMake reads it.
HARNESS_CASE("registration", registration, alone)
HARNESS_CASE("settings-cases", settingsCases, alone)
HARNESS_CASE("bench-settings", benchSettings, bench)
HARNESS_CASE("settings-read-only", settingsReadOnly, alone)
HARNESS_CASE("folder-without-write-access", folderWithoutWriteAccess, lockedFolder)
HARNESS_CASE("fiber-and-window-thread", fiberAndWindowThread, alone)
HARNESS_CASE("virtual-clock", virtualClock, alone)
HARNESS_CASE("key-codes-out-of-range", keyCodesOutOfRange, alone)
HARNESS_CASE("key-during-native", keyDuringNative, alone)
HARNESS_CASE("unload-during-key", unloadDuringKey, alone)
HARNESS_CASE("settings-locked-by-another-process", settingsLockedByAnotherProcess, alone)
HARNESS_CASE("settings-edited-mid-frame", settingsEditedMidFrame, alone)
