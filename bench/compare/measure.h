// Timing and memory measurement of the side-by-side benchmark.
#ifndef ORNAMAIL_BENCH_COMPARE_MEASURE_H
#define ORNAMAIL_BENCH_COMPARE_MEASURE_H

#include <cstdint>
#include <functional>
#include <vector>

namespace compare {

// Seconds taken by `work`, or a negative value when it reported failure.
double TimeOnce(const std::function<bool()>& work);

// The median of the values (the mean of the middle two for an even count).
double Median(std::vector<double> values);

// Runs `work` once in a child process and returns the growth of the
// child's resident memory from just before `work` to its peak, in bytes;
// -1 when the child failed. A child starts with a copy of this process, so
// memory that is in use here is not counted.
int64_t PeakMemoryGrowth(const std::function<bool()>& work);

}  // namespace compare

#endif  // ORNAMAIL_BENCH_COMPARE_MEASURE_H
