#pragma once

// A till of the four_tills benchmark, run as a process of its own: stores `sales`
// 5-line sales through the program on the server store `url`, then ends.
inline constexpr const char *kTillOption = "--till";
int run_bench_till(const char *url, const char *till, const char *sales);
