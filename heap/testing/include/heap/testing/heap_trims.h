// SPDX-License-Identifier: MIT
// Whether the heap was trimmed when it should have been: for tests and benchmarks.
#pragma once

namespace kalvex::heap {

// How many trims have run in this process.
int HeapTrimCount();

}  // namespace kalvex::heap
