#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The fit table: D(fit) / D(best preset) per target.

Targets are sounds rendered from random parameters (which the fit never sees) and any recorded drums
given on the command line. Usage:
  bench/fit_table.py BUILD_DIR [--random N] [--seconds S] [--jobs J] [--fit-seed N] [--only I,J,...]
                    [--parallel P] [--keep DIR] [--recordings LIST] [RECORDING ...]
--keep DIR keeps each target's fit (NAME.bf, NAME.wav, and its messages in NAME.log) there to listen to or study; --only fits only
the targets of those numbers (in the table's order), the others still drawn so that each stays the same.
--recordings LIST names more recordings, one path a line.
--fit-seed N is the fit's own seed (the targets' random sounds come from --seed).
--parallel P runs P fits at once: a fit's result does not depend on load, only its wall time does, so
this is for accuracy tables (with --jobs 1), not for timing.
"""
import argparse
import concurrent.futures
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time


def random_envelope(rng, length):
    times = sorted(rng.randint(50, length) for _ in range(rng.randint(1, 3)))
    points = [(0, 100)]
    level = 100
    for t in times:
        if t <= points[-1][0]:
            continue
        level = rng.randint(5, level)
        points.append((t, level))
    points.append((points[-1][0] + rng.randint(100, length // 2 + 200), 0))
    return " ".join(f"{t},{l}" for t, l in points) + " "


def random_sound(rng):
    length = rng.choice([3000, 8000, 15000, 30000, 60000])
    on = [0] * 6
    while not any(on[:5]):
        on = [int(rng.random() < p) for p in (0.6, 0.6, 0.3, 0.3, 0.2, 0.1)]
    env = lambda: random_envelope(rng, length)
    f1 = rng.uniform(40, 400)
    return f"""[General]
Version=Boomforge v1.0
Comment=random
Tuning=0.00
Stretch=100.0
Filter={int(rng.random() < 0.2)}
HighPass={int(rng.random() < 0.3)}
FilterEnv=0,{rng.randint(30, 100)} {length},{rng.randint(20, 100)} 
[Tone]
On={on[0]}
Level={rng.randint(60, 181)}
F1={f1:.1f}
F2={f1 * rng.uniform(0.4, 1.0):.1f}
Droop={rng.randint(0, 100)}
Phase={rng.choice([0, 90])}
Envelope={env()}
[Noise]
On={on[1]}
Level={rng.randint(30, 181)}
Slope={rng.randint(-100, 100)}
Envelope={env()}
[Overtones]
On={on[2]}
Level={rng.randint(40, 181)}
F1={rng.uniform(100, 2000):.1f}
Wave1={rng.randint(0, 4)}
Track1=0
F2={rng.uniform(100, 2000):.1f}
Wave2={rng.randint(0, 4)}
Track2=0
Filter=0
Method={rng.randint(0, 2)}
Param={rng.randint(0, 100)}
Envelope1={env()}
Envelope2={env()}
[NoiseBand]
On={on[3]}
Level={rng.randint(40, 181)}
F={rng.uniform(200, 8000):.1f}
dF={rng.randint(5, 90)}
Envelope={env()}
[NoiseBand2]
On={on[4]}
Level={rng.randint(40, 181)}
F={rng.uniform(200, 8000):.1f}
dF={rng.randint(5, 90)}
Envelope={env()}
[Distortion]
On={on[5]}
Clipping={rng.randint(0, 30)}
Bits={rng.randint(0, 4)}
Rate={rng.randint(0, 3)}
"""


def fit(build, target, out, seconds, jobs, seed):
    start = time.monotonic()
    run = subprocess.run([os.path.join(build, "boomforge", "boomforge-fit"), target, "-o", out,
                          "--wav", out[:-3] + ".wav", "--seconds", str(seconds), "--jobs", str(jobs),
                          "--seed", str(seed)],
                         capture_output=True, text=True)
    wall = time.monotonic() - start
    with open(out[:-3] + ".log", "w") as log:
        log.write(run.stderr)
    m = re.search(r"fit distance ([0-9.]+), best preset distance ([0-9.]+) \(([^)]*)\)", run.stderr)
    if not m:
        return None
    return float(m.group(1)), float(m.group(2)), m.group(3), wall


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--random", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=40)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--seed", type=int, default=17)
    ap.add_argument("--fit-seed", type=int, default=1, help="the fit's own --seed")
    ap.add_argument("--only", help="numbers of the targets to fit, as 4,7,8")
    ap.add_argument("--parallel", type=int, default=1, help="fits run at once")
    ap.add_argument("--keep", help="folder that keeps each fit")
    ap.add_argument("--recordings", dest="recording_list", help="file naming recordings, one a line")
    ap.add_argument("recordings", nargs="*")
    args = ap.parse_intermixed_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="boomforge-fit-table-")
    targets = []
    for i in range(args.random):
        bf = os.path.join(work, f"random{i}.bf")
        with open(bf, "w", newline="\r\n") as f:
            f.write(random_sound(rng))
        if subprocess.run([os.path.join(args.build, "boomforge", "boomforge-render"), bf],
                          capture_output=True).returncode == 0:
            targets.append(("random", bf[:-3] + ".wav"))
    targets += [("recorded", r) for r in args.recordings]
    if args.recording_list:
        with open(args.recording_list) as f:
            targets += [("recorded", line.strip()) for line in f if line.strip()]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    print("| target | kind | D(best preset) | best preset | D(fit) | ratio | wall s |")
    print("|---|---|---|---|---|---|---|")
    ratios = {}
    only = {int(i) for i in args.only.split(",")} if args.only else None
    chosen = [(i, kind, t) for i, (kind, t) in enumerate(targets) if only is None or i in only]

    def run(item):
        i, kind, t = item
        out = os.path.join(work, f"fit{i}.bf")
        return fit(args.build, t, out, args.seconds, args.jobs, args.fit_seed), out

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.parallel)) as pool:
        for (i, kind, t), (r, out) in zip(chosen, pool.map(run, chosen)):
            name = os.path.relpath(t, work) if t.startswith(work) else "/".join(t.split("/")[-2:])
            if r is None:
                print(f"| {name} | {kind} | - | - | fit failed | - | - |")
            else:
                print(f"| {name} | {kind} | {r[1]:.4f} | {r[2]} | {r[0]:.4f} | {r[0] / r[1]:.4f} | {r[3]:.1f} |")
                ratios.setdefault(kind, []).append(r[0] / r[1])
                if args.keep:
                    keep = os.path.join(args.keep, f"{i:02d}-" + re.sub(r"[^A-Za-z0-9_.-]+", "_", name))
                    for ext in (".bf", ".wav", ".log"):
                        if os.path.exists(out[:-3] + ext):
                            shutil.copyfile(out[:-3] + ext, keep.rsplit(".", 1)[0] + "-fit" + ext)
                    if kind == "random":
                        shutil.copyfile(t[:-4] + ".bf", keep.rsplit(".", 1)[0] + "-target.bf")
                        shutil.copyfile(t, keep.rsplit(".", 1)[0] + "-target.wav")
            sys.stdout.flush()
    limits = {"random": 0.2, "recorded": 0.5}
    for kind, values in ratios.items():
        mean = math.exp(sum(math.log(v) for v in values) / len(values))
        met = sum(v <= limits[kind] for v in values)
        print(f"{kind}: {met} of {len(values)} at most {limits[kind]}x, geometric mean {mean:.3f}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
