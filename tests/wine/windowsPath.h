// A Unix path as a Windows program under Wine names it, for the harness and the chaos run alike.
#pragma once

#include <string>

// Wine shows the Unix root as drive Z:.
inline std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}
