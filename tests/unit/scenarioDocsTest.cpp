// The scenario language's page against the reader's table: every statement and every expectation
// has its row in docs/scenario-language.md, and every row there names one the reader knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim/scenario/scenarioFile.h"

namespace {

// The first cell of each table row under "## Set-up and events" and "## Expectations", with the
// optional words `[not]` and `[no]` and a line's time taken out: "`expect transformed`".
std::vector<std::string> statementCells() {
    std::ifstream file(CINDERHOOF_SCENARIO_LANGUAGE_DOC);
    EXPECT_TRUE(file) << "cannot read " << CINDERHOOF_SCENARIO_LANGUAGE_DOC;
    std::vector<std::string> cells;
    bool inTables = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("## ")) inTables = line == "## Set-up and events" || line == "## Expectations";
        if (!inTables || !line.starts_with("| `")) continue;
        std::string cell = line.substr(2, line.find(" |", 2) - 2);
        for (const std::string optional : {"[not] ", "[no] "}) {
            for (std::size_t at = cell.find(optional); at != std::string::npos; at = cell.find(optional)) {
                cell.erase(at, optional.size());
            }
        }
        // The time in front of a line, and `not` or `no` after `expect`, are not the statement's words.
        static const std::regex time("`(at [^ ]+ |from [^ ]+ to [^ ]+ |always )");
        static const std::regex turned("`expect (not|no) ");
        cells.push_back(std::regex_replace(std::regex_replace(cell, time, "`"), turned, "`expect "));
    }
    return cells;
}

// A form written in a cell as a whole word: "`expect call" is not found in "`expect calls".
bool names(const std::string& cell, const std::string& form) {
    for (std::size_t at = cell.find("`" + form); at != std::string::npos; at = cell.find("`" + form, at + 1)) {
        const char next = at + 1 + form.size() < cell.size() ? cell[at + 1 + form.size()] : '`';
        if (next == ' ' || next == '`' || next == '(') return true;
    }
    return false;
}

TEST(ScenarioDocs, EveryStatementHasItsRow) {
    const std::vector<std::string> cells = statementCells();
    ASSERT_FALSE(cells.empty());
    for (const std::string& form : sim::statementForms()) {
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                [&form](const std::string& cell) { return names(cell, form); }))
            << "docs/scenario-language.md has no row for '" << form << "'";
    }
}

TEST(ScenarioDocs, EveryRowNamesAStatement) {
    const std::vector<std::string> forms = sim::statementForms();
    for (const std::string& cell : statementCells()) {
        const bool known = std::any_of(forms.begin(), forms.end(),
                                       [&cell](const std::string& form) { return names(cell, form); });
        EXPECT_TRUE(known) << "docs/scenario-language.md's row '" << cell << "' names no statement the reader knows";
    }
}

}  // namespace
