// The oracle of the fuzz targets beside the sanitizers: a property that does not hold ends the
// run, so that libFuzzer saves the input and the replay fails on it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "FUZZ PROPERTY BROKEN: %s\n", property);
    std::abort();
}

}  // namespace fuzz
