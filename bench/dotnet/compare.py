"""Joins the oracle's medians (TSV) with bench_nrbf's (Google Benchmark JSON) into a Markdown
table: per file, .NET and ours for deserialize/decode and serialize/encode, and the ratios."""
import csv
import json
import statistics
import sys


def main(dotnet_path, ours_path):
    with open(dotnet_path) as f:
        dotnet = {row["file"]: row for row in csv.DictReader(f, delimiter="\t")}
    with open(ours_path) as f:
        runs = json.load(f)["benchmarks"]
    ours = {}
    for run in runs:
        if run.get("aggregate_name") != "median":
            continue
        kind, stem = run["run_name"].split("/", 1)
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[run["time_unit"]]
        ours.setdefault(stem, {})[kind] = run["cpu_time"] * scale
    print("| File | .NET deserialize | our decode | ratio | into a kept record | ratio "
          "| .NET serialize | our encode | ratio |")
    print("|---|---|---|---|---|---|---|---|---|")
    decode_ratios, kept_ratios, encode_ratios = [], [], []
    for stem in sorted(dotnet):
        if stem not in ours:
            sys.exit(f"compare: no bench_nrbf figure for {stem}")
        d_read = float(dotnet[stem]["deserialize_ns"])
        d_write = float(dotnet[stem]["serialize_ns"])
        o_read = ours[stem]["BM_DecodeFixture"]
        o_kept = ours[stem]["BM_DecodeIntoFixture"]
        o_write = ours[stem]["BM_EncodeFixture"]
        decode_ratios.append(d_read / o_read)
        kept_ratios.append(d_read / o_kept)
        encode_ratios.append(d_write / o_write)
        print(f"| `{stem}` | {d_read / 1e3:.1f} µs | {o_read:.0f} ns | {d_read / o_read:.0f}× "
              f"| {o_kept:.0f} ns | {d_read / o_kept:.0f}× "
              f"| {d_write / 1e3:.1f} µs | {o_write:.0f} ns | {d_write / o_write:.0f}× |")
    print()
    print(f"Decode: {min(decode_ratios):.0f}× to {max(decode_ratios):.0f}× faster "
          f"(median {statistics.median(decode_ratios):.0f}×); into a kept record: "
          f"{min(kept_ratios):.0f}× to {max(kept_ratios):.0f}× (median {statistics.median(kept_ratios):.0f}×); encode: {min(encode_ratios):.0f}× to "
          f"{max(encode_ratios):.0f}× (median {statistics.median(encode_ratios):.0f}×).")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
