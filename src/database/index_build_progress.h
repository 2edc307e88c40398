#pragma once

#include <functional>

// How far the one-time building of the read indexes has come, told to whoever shows it
// (the start-up window) while the store builds them.
struct IndexBuildProgress
{
    int built = 0;         // indexes finished
    int total = 0;         // indexes this start builds
    double fraction = 0.0; // of the whole step, 0 to 1: the indexes weighted by the rows
                           // of their tables; SQLite tells no fraction of one index, so
                           // within one it is an estimate from the work done so far
};

// Called first with nothing built yet (only when there is something to build), then
// several times a second while SQLite works, after each index, and last with every
// index built (fraction 1). It runs on the thread that builds, between SQLite's steps.
using IndexBuildObserver = std::function<void(const IndexBuildProgress &)>;
