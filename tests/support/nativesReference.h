// The rows of data/natives-ref.tsv, the public facts on the natives, split into their columns
// (hash, namespace, name, argument count, parameter types, return type), the header left out.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> readNativesReference(const char* path) {
    std::ifstream file(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(file, line);  // header
    while (std::getline(file, line)) {
        std::vector<std::string> columns;
        std::stringstream split(line);
        std::string column;
        while (std::getline(split, column, '\t')) {
            columns.push_back(column);
        }
        if (columns.size() == 5) {
            columns.insert(columns.begin() + 4, "");  // a native without parameters
        }
        rows.push_back(columns);
    }
    return rows;
}
