"""Turns Google Benchmark's JSON from text_bench into the README's tables and
checks the goals: every double-byte routine at 2 GB/s on 16 MiB of Japanese
text, the case, blanking and escaping ones at 4 GB/s, all within 3x of
memcpy at 4 KiB; linear time; the small routines within 1.2x of their
standard counterparts; and on short strings, every double-byte routine no
slower a call than a plain byte loop at 8 to 65 bytes, and 65 bytes at most
twice the cost of 64."""
import json
import sys

WALKS = ["StrUpperDbcs", "StrLowerDbcs", "StrCapitalizeDbcs", "StrBlankQuotesDbcs",
         "StrBlankControlsDbcs", "StrDropHalfKanaDbcs", "StrEscapeTrailDbcs",
         "StrWidenHalfKanaDbcs"]
FAST_WALKS = ["StrUpperDbcs", "StrLowerDbcs", "StrCapitalizeDbcs", "StrBlankQuotesDbcs",
              "StrBlankControlsDbcs", "StrEscapeTrailDbcs"]
PAIRS = {"StrLength": "strlen", "StrFindChar": "strchr", "StrCopyEnd": "stpcpy"}
SIZES = [16, 64, 4096, 262144, 16777216, 268435456]
SHORT_SIZES = [1, 3, 8, 16, 32, 64, 65, 127, 128]
SHORT_GOAL_SIZES = [8, 16, 32, 64, 65]
KIB4, KIB256, MIB16, MIB256 = 4096, 262144, 16777216, 268435456


def main(path):
    rate = {}
    call = {}  # nanoseconds a call, on short strings
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue  # with repetitions, the median counts
        routine, kind, size = b["run_name"].split("/")[:3]
        if kind == "fresh":
            call[(routine, int(size))] = b["real_time"]
        else:
            rate[(routine, kind, int(size))] = b["bytes_per_second"]
    if rate:
        report_rates(rate)
    if call:
        report_short(call)


def report_rates(rate):
    routines = sorted({r for r, _, _ in rate}, key=lambda r: (r in PAIRS.values() or r == "memcpy", r))

    def cell(r, k, s):
        return f"{rate[(r, k, s)] / 1e9:.2f}" if (r, k, s) in rate else ""

    print("| routine | kind | " + " | ".join(f"{s} B" for s in SIZES) + " | memcpy / it at 4 KiB |")
    print("|---|---|" + "---|" * len(SIZES) + "---|")
    for routine in routines:
        for kind in ("ascii", "japanese", "worst"):
            if (routine, kind, SIZES[0]) not in rate:
                continue
            cells = [cell(routine, kind, s) for s in SIZES]
            ratio = rate[("memcpy", kind, KIB4)] / rate[(routine, kind, KIB4)]
            print(f"| {routine} | {kind} | " + " | ".join(cells) + f" | {ratio:.2f} |")
    print("\nFigures in GB/s.\n")

    walks = [r for r in WALKS if (r, "japanese", MIB16) in rate]
    goals = []
    below = [f"{r} {rate[(r, 'japanese', MIB16)] / 1e9:.2f}" for r in walks
             if rate[(r, "japanese", MIB16)] < 2e9]
    goals.append(("every double-byte routine >= 2 GB/s, Japanese, 16 MiB", not below,
                  ", ".join(below)))
    below = [f"{r} {rate[(r, 'japanese', MIB16)] / 1e9:.2f}" for r in FAST_WALKS
             if (r, "japanese", MIB16) in rate and rate[(r, "japanese", MIB16)] < 4e9]
    goals.append(("case, blanking, escaping >= 4 GB/s, Japanese, 16 MiB", not below,
                  ", ".join(below)))
    for kind in ("japanese", "ascii"):
        far = [f"{r} {rate[('memcpy', kind, KIB4)] / rate[(r, kind, KIB4)]:.1f}x" for r in walks
               if rate[("memcpy", kind, KIB4)] > 3 * rate[(r, kind, KIB4)]]
        goals.append((f"within 3x of memcpy at 4 KiB, {kind}", not far, ", ".join(far)))

    # Out of the caches memcpy slows too: that much is the memory's.
    def slowdown(r, k, small, large):
        return rate[(r, k, small)] / rate[(r, k, large)]
    beyond = [f"{r}/{k} {slowdown(r, k, KIB256, MIB16) / slowdown('memcpy', k, KIB256, MIB16):.2f}x"
              for (r, k, s) in sorted(rate) if s == KIB256 and (r, k, MIB16) in rate
              and slowdown(r, k, KIB256, MIB16) > 1.5 * slowdown("memcpy", k, KIB256, MIB16)]
    goals.append(("linear: 256 KiB to 16 MiB within 1.5x of memcpy's own slowdown", not beyond,
                  ", ".join(beyond)))
    huge = [r for r in walks if (r, "japanese", MIB256) in rate]
    if huge:
        beyond = [f"{r} {slowdown(r, 'japanese', MIB16, MIB256):.2f}x" for r in huge
                  if slowdown(r, "japanese", MIB16, MIB256) > 1.5]
        goals.append(("linear: 16 MiB to 256 MiB per byte within 1.5x", not beyond,
                      ", ".join(beyond)))
    far = [f"{r} {rate[(s, 'ascii', KIB256)] / rate[(r, 'ascii', KIB256)]:.2f}x"
           for r, s in PAIRS.items() if (r, "ascii", KIB256) in rate
           and rate[(s, "ascii", KIB256)] > 1.2 * rate[(r, "ascii", KIB256)]]
    if any((r, "ascii", KIB256) in rate for r in PAIRS):
        goals.append(("StrLength, StrFindChar, StrCopyEnd within 1.2x of the standard ones",
                      not far, ", ".join(far)))
    print_goals(goals)


def print_goals(goals):
    print("| goal | met | short of it |")
    print("|---|---|---|")
    for goal, met, detail in goals:
        print(f"| {goal} | {'yes' if met else 'not yet'} | {detail} |")


def report_short(call):
    """Each routine's nanoseconds a call against its byte loop's."""
    walks = [r for r in WALKS if any((r, s) in call for s in SHORT_SIZES)]
    sizes = [s for s in SHORT_SIZES if any((r, s) in call for r in walks)]
    print("\n| routine | " + " | ".join(f"{s} B" for s in sizes) + " |")
    print("|---|" + "---|" * len(sizes))

    def cell(r, s):
        if (r, s) not in call or ("bytes:" + r, s) not in call:
            return ""
        return f"{call[(r, s)]:.1f} / {call[('bytes:' + r, s)]:.1f}"
    for r in walks:
        print(f"| {r} | " + " | ".join(cell(r, s) for s in sizes) + " |")
    print("\nNanoseconds a call: the routine / a plain byte loop, on fresh Japanese text.\n")

    slower = [f"{r} {s} B {call[(r, s)]:.1f} > {call[('bytes:' + r, s)]:.1f}"
              for r in walks for s in SHORT_GOAL_SIZES
              if (r, s) in call and ("bytes:" + r, s) in call
              and call[(r, s)] > call[("bytes:" + r, s)]]
    tail = [f"{r} {call[(r, 65)] / call[(r, 64)]:.2f}x" for r in walks
            if (r, 64) in call and (r, 65) in call and call[(r, 65)] > 2 * call[(r, 64)]]
    print_goals([
        ("no slower than a byte loop at " + ", ".join(map(str, SHORT_GOAL_SIZES)) + " B",
         not slower, ", ".join(slower)),
        ("65 B at most 2x 64 B", not tail, ", ".join(tail)),
    ])


main(sys.argv[1])
