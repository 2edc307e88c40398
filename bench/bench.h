#pragma once

#include <chrono>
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

// Runs one statement on the "postgres" database of the PostgreSQL server of the PG*
// environment (CREATE or DROP DATABASE); false when there is no such server.
bool server_admin_sql(const char *sql);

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

// Wall time since `since`, in microseconds and in milliseconds.
inline double elapsed_us(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}
inline double elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}
