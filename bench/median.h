// The middle of a set of timings: what the benchmarks that time whole programs report, since a
// single slow start (the machine busy elsewhere) moves a mean but not the median.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pevrold::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace pevrold::bench
