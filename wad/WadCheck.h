// The consistency check of a record: every reference that reaches outside
// its section and every value the tools would read as something else than
// it says. Loading accepts all of these (the loader validates nothing); the
// check tells the user what is wrong before they edit or rebuild.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wad/Wad.h"

namespace pellmar {

struct TWadFinding {
    std::string Section;  // section name as in the record: "Animations", "MeshTree", ...
    int64_t Index = 0;    // element index in that section (a word index for word sections)
    std::string What;     // what is wrong, in a few words

    std::string Line() const { return Section + " " + std::to_string(Index) + ": " + What; }
};

struct TWadCheck {
    std::vector<TWadFinding> Findings;
    // Set when the check stopped early: a hostile file can ask for billions
    // of steps (65535 commands of every animation, 65535 links of every
    // movable) or findings; the list then holds the first ones.
    bool Incomplete = false;
};

// Findings in section order, then element order. maxFindings and maxSteps
// bound the work on a hostile record.
TWadCheck CheckWad(const TWad& wad, size_t maxFindings = 100000, int64_t maxSteps = int64_t{1} << 27);

}  // namespace pellmar
