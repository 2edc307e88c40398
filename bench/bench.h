#pragma once

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Each benchmark file registers itself with a static Benchmark object. A benchmark
// prints its own "name: value" lines and returns its headline ratio, which the program
// prints last as "<ratio_name>: RATIO", in the order of `rank`.
struct Benchmark
{
    Benchmark(int rank, std::string ratio_name, std::function<double()> run);
};

struct RegisteredBenchmark
{
    int rank;
    std::string ratio_name;
    std::function<double()> run;
};

std::vector<RegisteredBenchmark> &registered_benchmarks();

// Median of a list of samples (sorted copy).
double median(std::vector<double> samples);
// The calling thread's CPU time so far, in milliseconds.
double thread_cpu_ms();

// Swallows what the code under measure prints on standard output (the seeding's console
// line) for as long as it lives, so that only figures reach the output.
class QuietStdout
{
public:
    QuietStdout() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietStdout() { std::cout.rdbuf(old_); }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;

private:
    std::ostringstream sink_;
    std::streambuf *old_;
};
