// The shared table of settings cases (tests/data/settings-cases.tsv): read by the native suite
// against the simulator's reader and by the Wine harness against the real Windows reader.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct SettingsCase {
    std::string name;
    bool noFile = false;
    bool directory = false;
    std::string fileText;  // with the escapes \n, \r and \t turned into their characters
    std::string section;
    std::string key;
    std::int32_t fallback = 0;
    std::uint32_t expected = 0;
};

inline std::string unescapeCaseText(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 'r' || next == 't' || next == '\\') {
                result += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

inline std::vector<SettingsCase> readSettingsCases(const std::string& path) {
    std::vector<SettingsCase> cases;
    std::ifstream table(path);
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        std::vector<std::string> c;
        std::stringstream split(line);
        std::string column;
        while (std::getline(split, column, '\t')) {
            c.push_back(column);
        }
        if (c.size() < 6) {
            continue;
        }
        SettingsCase entry;
        entry.name = c[0];
        entry.noFile = c[1] == "<none>";
        entry.directory = c[1] == "<directory>";
        entry.fileText = entry.noFile || entry.directory ? "" : unescapeCaseText(c[1]);
        entry.section = c[2];
        entry.key = c[3];
        entry.fallback = static_cast<std::int32_t>(std::stol(c[4]));
        entry.expected = static_cast<std::uint32_t>(std::stoul(c[5]));
        cases.push_back(entry);
    }
    return cases;
}
