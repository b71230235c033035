// SPDX-License-Identifier: MIT
// How the process's heap serves long texts: large blocks are kept for reuse while the texts are
// edited, and given back to the system once the window has gone idle after a large text went
// away (otherwise that memory would stay with the process until it exits).
#pragma once

namespace kalvex::heap {

// Texts of megabytes (a paste and its ciphertext, in several encodings) are allocated and freed
// on every key press. Taken from the heap rather than from fresh memory mappings, and kept there
// when freed, they cost no page faults the next time round. Call once, before anything else.
void ReuseLargeAllocations();

// How long the event loop must have nothing to do before the heap is trimmed.
inline constexpr int kHeapTrimIdleMs = 500;

// (Re)starts a single-shot timer on the GUI thread: each call postpones the trim, so a burst of
// edits trims once, after the last. The trim runs only if most of the heap is free by then (the
// long texts are gone, not just about to be rebuilt). Callable from any thread; without a
// QCoreApplication, or on a C library without malloc_trim, it does nothing.
void RequestHeapTrim();

// Pushes a trim that is waiting back by the full idle time, and does nothing otherwise: work the
// event loop is still doing (a long layout in slices) is not idle time.
void PostponeHeapTrim();

}  // namespace kalvex::heap
