/*
 * Shared helpers for the benchmark programs. timeIt runs a step a given number of times and
 * collects each run in milliseconds. percentile picks one of those figures by rank, and report
 * prints the median and p99 of a set on one line.
 */
#pragma once

// What the benchmark programs share: timing a step, percentiles, one line
// of figures.
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchkit {

inline double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The vector is taken by value, so sorting it leaves the caller's runs in their order. An empty
// set gives 0.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Rounds the rank to the nearest index. For 200 runs at p 0.99 this is 0.99 × 199 + 0.5 =
    // 197.51, which gives index 197. For two runs at p 0.5 it is index 1, the larger of the two.
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

inline void report(const char *what, const std::vector<double> &runs, const QString &beside = {})
{
    std::printf("%-34s median %8.2f ms   p99 %8.2f ms   (%zu runs)%s\n", what, percentile(runs, 0.5),
                percentile(runs, 0.99), runs.size(), qPrintable(beside));
}

inline void report(const char *what, const std::vector<double> &runs, const char *beside)
{
    report(what, runs, QString::fromUtf8(beside));
}

inline std::vector<double> timeIt(int runs, const std::function<void()> &step)
{
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        out.push_back(ms(t));
    }
    return out;
}

} // namespace benchkit
