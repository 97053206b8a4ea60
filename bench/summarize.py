#!/usr/bin/env python3
"""Turns a pixmill_bench JSON result into the tables of bench/README.md:
median times per case and mode, pixmill against the memcpy floor and against
the best peer (ratios > 1 mean pixmill is faster than that peer)."""
import json
import sys
from collections import defaultdict


def main(path):
    with open(path) as f:
        data = json.load(f)
    # name: op/format/page/impl/mode[/iterations:n]/real_time
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        parts = b["run_name"].split("/")
        op, fmt, page, impl, mode = parts[:5]
        medians[(op, fmt, page, impl, mode)] = (b["real_time"], b["cpu_time"])
    cases = defaultdict(dict)
    for (op, fmt, page, impl, mode), t in medians.items():
        cases[(op, fmt, page, mode)][impl] = t
    print("| operation | format | page | mode | pixmill ms (real / cpu) | memcpy ms | x floor | best peer | peer ms | peer / pixmill |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for key in sorted(cases):
        impls = cases[key]
        if "pixmill" not in impls:
            continue
        op, fmt, page, mode = key
        real, cpu = impls["pixmill"]
        floor = impls.get("memcpy", (float("nan"),) * 2)[0]
        peers = {k: v for k, v in impls.items() if k not in ("pixmill", "memcpy")}
        best = min(peers.items(), key=lambda kv: kv[1][0]) if peers else None
        peer_txt = f"{best[0]} | {best[1][0]:.1f} | {best[1][0] / real:.2f}" if best else "- | - | -"
        print(f"| {op} | {fmt} | {page} | {mode} | {real:.1f} / {cpu:.1f} | {floor:.1f} | {real / floor:.1f} | {peer_txt} |")


if __name__ == "__main__":
    main(sys.argv[1])
