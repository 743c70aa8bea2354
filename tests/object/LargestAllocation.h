#pragma once
// The largest single allocation a test program made since the last reset,
// for "nothing is allocated for a length the stream cannot hold". A program
// that links LargestAllocation.cpp has its operator new replaced.

#include <cstddef>

namespace norvo::test {

void resetLargestAllocation();
std::size_t largestAllocation();

} // namespace norvo::test
