"""Turns Google Benchmark's JSON from text_bench into the README's tables and
checks the goals: linear time, 1 GB/s for double-byte walks on Japanese
text, and the small routines within 1.2x of their standard counterparts."""
import json
import sys

WALKS = ["StrUpperDbcs", "StrLowerDbcs", "StrCapitalizeDbcs", "StrBlankQuotesDbcs",
         "StrBlankControlsDbcs", "StrDropHalfKanaDbcs", "StrEscapeTrailDbcs",
         "StrWidenHalfKanaDbcs"]
PAIRS = {"StrLength": "strlen", "StrFindChar": "strchr", "StrCopyEnd": "stpcpy"}
SIZES = [64, 4096, 262144, 16777216]


def main(path):
    rate = {}
    for b in json.load(open(path))["benchmarks"]:
        routine, kind, size = b["name"].split("/")[:3]
        rate[(routine, kind, int(size))] = b["bytes_per_second"]
    routines = sorted({r for r, _, _ in rate}, key=lambda r: (r in PAIRS.values() or r == "memcpy", r))

    print("| routine | kind | " + " | ".join(f"{s} B" for s in SIZES) + " | vs memcpy at 256 KiB |")
    print("|---|---|" + "---|" * len(SIZES) + "---|")
    for routine in routines:
        for kind in ("ascii", "japanese", "worst"):
            if (routine, kind, SIZES[0]) not in rate:
                continue
            cells = [f"{rate[(routine, kind, s)] / 1e9:.2f}" for s in SIZES]
            ratio = rate[(routine, kind, 262144)] / rate[("memcpy", kind, 262144)]
            print(f"| {routine} | {kind} | " + " | ".join(cells) + f" | {ratio:.3f} |")
    print("\nFigures in GB/s.\n")

    goals = []
    def slowdown(r, k):
        return rate[(r, k, 262144)] / rate[(r, k, 16777216)]
    slow = [f"{r}/{k} {slowdown(r, k):.2f}x" for (r, k, s) in sorted(rate) if s == 262144
            and slowdown(r, k) > 1.5]
    goals.append(("every routine linear (16 MiB within 1.5x of 256 KiB per byte)", not slow,
                  ", ".join(slow)))
    # memcpy slows down too once the data leave the caches: that much is the
    # memory's, not the routine's.
    beyond = [f"{r}/{k} {slowdown(r, k) / slowdown('memcpy', k):.2f}x"
              for (r, k, s) in sorted(rate) if s == 262144
              and slowdown(r, k) > 1.5 * slowdown("memcpy", k)]
    goals.append(("... beyond memcpy's own slowdown at 16 MiB", not beyond, ", ".join(beyond)))
    below = [f"{r} {rate[(r, 'japanese', 262144)] / 1e9:.2f}" for r in WALKS
             if rate[(r, "japanese", 262144)] < 1e9]
    goals.append(("double-byte walks at 1 GB/s on Japanese text", not below, ", ".join(below)))
    far = [f"{r} {rate[(s, 'ascii', 262144)] / rate[(r, 'ascii', 262144)]:.2f}x"
           for r, s in PAIRS.items()
           if rate[(s, "ascii", 262144)] > 1.2 * rate[(r, "ascii", 262144)]]
    goals.append(("StrLength, StrFindChar, StrCopyEnd within 1.2x of the standard ones",
                  not far, ", ".join(far)))
    print("| goal | met | short of it |")
    print("|---|---|---|")
    for goal, met, detail in goals:
        print(f"| {goal} | {'yes' if met else 'not yet'} | {detail} |")


main(sys.argv[1])
