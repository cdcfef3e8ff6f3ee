// Prints the cache folder as cinderhoof-sim works it out, for tools.cache-folder to hold against
// tools/cache-folder: the folder on stdout, or the problem on stderr and exit status 1.
#include <iostream>

#include "sim/cli/cacheFolder.h"

int main() {
    const sim::CacheFolder cache = sim::projectCacheFolder();
    if (cache.path.empty()) {
        std::cerr << "cinderhoof-sim: " << cache.problem << '\n';
        return 1;
    }
    std::cout << cache.path.string() << '\n';
    return 0;
}
