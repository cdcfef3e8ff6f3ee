// The project's cache folder worked out from the environment, as tools/cache-folder does it.
#include "sim/cli/cacheFolder.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace sim {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

CacheFolder projectCacheFolder() {
    if (const std::string named = environment("CINDERHOOF_CACHE"); !named.empty()) {
        if (named.front() == '/') return {named, {}};
        std::error_code error;
        return {{},
                "CINDERHOOF_CACHE=" + named +
                    " is not an absolute path, and the tools run in different folders: give it as " +
                    (std::filesystem::current_path(error) / named).string() + ", or unset it"};
    }
    // A relative XDG_CACHE_HOME counts as unset, as the XDG base directory rules say.
    if (const std::string xdg = environment("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/') {
        return {std::filesystem::path(xdg) / "cinderhoof", {}};
    }
    std::string home = environment("HOME");
    if (home.empty()) {
        // Without HOME (cron, containers, `env -i`) the user's home is still known to the system.
        const passwd* user = getpwuid(getuid());
        if (user != nullptr && user->pw_dir != nullptr) home = user->pw_dir;
    }
    if (home.empty()) {
        return {{},
                "cannot tell where the project's cache folder goes: HOME is not set and the password database gives "
                "user " +
                    std::to_string(getuid()) + " no home; set CINDERHOOF_CACHE to a folder you can write"};
    }
    return {std::filesystem::path(home) / ".cache" / "cinderhoof", {}};
}

}  // namespace sim

#endif
