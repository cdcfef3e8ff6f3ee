// The project's cache folder, where cinderhoof-sim keeps its Wine prefix: the rule tools/cache-folder
// prints for every other tool, kept here too so the command needs no shell (tools.cache-folder holds
// the two together).
#pragma once

#include <filesystem>
#include <string>

namespace sim {

struct CacheFolder {
    std::filesystem::path path;  // empty when there is none
    std::string problem;         // then why, and what to set
};

// $CINDERHOOF_CACHE when set and not empty (absolute, else a problem); else $XDG_CACHE_HOME/cinderhoof
// when that is an absolute path; else $HOME/.cache/cinderhoof when HOME is set and not empty; else
// .cache/cinderhoof in the home the password database gives this user. Not in the Windows build,
// which never looks for it.
CacheFolder projectCacheFolder();

}  // namespace sim
