#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Speed-up from 1 to N threads: kit runs beside the same renders in memory and plain arithmetic.

Usage:
  bench/kit_scaling.py BUILD_DIR [--threads 1,2,15] [--rounds 5] [--repetitions 5] [--old OLD_BUILD_DIR]
                       [--only Kit256FactorySounds,Kit256FactorySoundsNewWavs]

Runs BUILD_DIR/bench/kit_bench (and OLD_BUILD_DIR's, alternately, in the same minutes) for the
kit benchmarks, their in-memory twins and the per-thread kernels, at the given thread counts.
Each round takes the median of its repetitions; a speed-up is computed within a round (its own
1-thread time), as the 1-thread time wanders from minute to minute on a busy machine. The table
gives the median over rounds and the range. Thread counts must be among those kit_bench runs
(1, 2, 4, 8, the machine's cores, the cores allowed by taskset and one fewer). TMPDIR defaults to /dev/shm.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

# Fixed work split over N threads: speed-up t(1) / t(N).
SHARED = ["Kit256FactorySounds", "Kit256FactorySoundsNewWavs", "Kit256FactorySoundsFreshThreads",
          "Kit256FactorySoundsInMemory", "Kit256FactoryWavWritesOnly", "Kit256FactoryNewWavWritesOnly",
          "Kit256VariedSounds", "Kit256VariedSoundsInMemory"]
# The same work on each of N threads: speed-up N t(1) / t(N).
EACH = ["Kit17FactorySoundsPerThread", "EverySectionSoundOnEachThread", "SinKernelOnEachThread"]


def run_once(build, families, threads, repetitions):
    binary = os.path.join(build, "bench", "kit_bench")
    pattern = "^BM_(%s)/(%s)/" % ("|".join(families), "|".join(str(t) for t in threads))
    out = subprocess.run(
        [binary, "--benchmark_filter=" + pattern, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true"],
        check=True, stdout=subprocess.PIPE, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        family, count = b["run_name"].split("/")[0:2]
        times[(family[3:], int(count))] = b["real_time"]  # milliseconds
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--old", help="a second build, run alternately with the first")
    parser.add_argument("--threads", default="1,2,%d" % (os.cpu_count() or 1))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--only", help="these benchmarks alone (names without BM_), comma-separated")
    args = parser.parse_args()
    families = SHARED + EACH
    if args.only:
        families = [f for f in args.only.split(",") if f]
        unknown = [f for f in families if f not in SHARED + EACH]
        if unknown:
            parser.error("unknown benchmark: " + ", ".join(unknown))
    os.environ.setdefault("TMPDIR", "/dev/shm" if os.path.isdir("/dev/shm") else "/tmp")
    threads = sorted({1} | {int(t) for t in args.threads.split(",")})
    builds = [("new", args.build)] + ([("old", args.old)] if args.old else [])
    rounds = {name: [] for name, _ in builds}
    for r in range(args.rounds):
        for name, build in builds:
            # The old build may lack the newer benchmarks: those rows stay empty.
            rounds[name].append(run_once(build, families, threads, args.repetitions))
            print("round %d/%d %s done" % (r + 1, args.rounds, name), file=sys.stderr)

    print("| build | benchmark | threads | time, ms (median; range) | speed-up 1 -> N (median; range) |")
    print("|---|---|---|---|---|")
    for name, _ in builds:
        for family in families:
            for n in threads:
                times = [t[(family, n)] for t in rounds[name] if (family, n) in t]
                if not times:
                    continue
                ups = []
                for t in rounds[name]:
                    if (family, n) in t and (family, 1) in t:
                        scale = n if family in EACH else 1
                        ups.append(scale * t[(family, 1)] / t[(family, n)])
                up = "%.2fx; %.2f-%.2f" % (statistics.median(ups), min(ups), max(ups)) if n > 1 else ""
                print("| %s | %s | %d | %.2f; %.2f-%.2f | %s |" % (
                    name, family, n, statistics.median(times), min(times), max(times), up))


if __name__ == "__main__":
    main()
