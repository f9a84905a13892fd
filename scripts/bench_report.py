#!/usr/bin/env python3
"""Turns the benchmark results of scripts/bench.sh into docs/benchmarks.md and docs/bench/*.png.

Usage: bench_report.py RESULTS_DIR DOCS_DIR
RESULTS_DIR holds NAME.json (Google Benchmark, aggregates) or NAME.txt (other executables) per
benchmark executable and machine.txt.
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

KINDS = {0: "smooth", 1: "realistic", 2: "noise"}
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# (executable, benchmark, data set, records, value, limit, what)
# value: "real" / "cpu" time in ms, or a counter name.
TARGETS = [
    ("HistoryChartBench", "BM_FullRender", 2, 1000000, "real", 16, "full render 1600x900, noise, 10^6 x 8"),
    ("HistoryChartBench", "BM_FullRender", 1, 1000000, "real", 16, "full render 1600x900, realistic, 10^6 x 8"),
    ("HistoryChartBench", "BM_DragStep", 1, 10000000, "real", 33, "drag step, realistic, 10^7 x 8"),
    ("HistoryChartBench", "BM_Zoom", 1, 10000000, "real", 33, "zoom, realistic, 10^7 x 8"),
    ("HistoryChartBench", "BM_ZoomReset", 1, 10000000, "real", 33, "zoom back to all, realistic, 10^7 x 8"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 1000000, "peak/data", 1.25,
     "open in the window: peak resident above the shown window / data, realistic, 10^6 x 8"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 1000000, "held/data", 1.25,
     "open in the window: resident held afterwards / data, realistic, 10^6 x 8"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 10000000, "reopen_peak/data", "held+1",
     "re-open over the same 10^7 x 8 file: peak / data (target: what the old set holds + the new data)"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 1000000, "real/raw_read_ms", 3.0,
     "open in the window until chart and data list painted / reading the file raw, realistic, 10^6 x 8"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 10000000, "real/raw_read_ms", 3.0,
     "open in the window until chart and data list painted / reading the file raw, realistic, 10^7 x 8"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 10000000, "open/stream", 2.0,
     "open in the window until painted / streaming the file's bytes from the page cache, realistic, 10^7 x 8"),
    ("HistoryWindowBench", "BM_OpenRecordFile", 1, 10000000, "held/data", 1.05,
     "open in the window: resident held afterwards / data, realistic, 10^7 x 8"),
    ("HistoryDataBench", "BM_LoadKind/fresh:0", 1, 1000000, "load/stream", 2.0,
     "record-file load with its checks, summaries and statistics / streaming the file's bytes, realistic, 10^6 x 8"),
    ("HistoryDataBench", "BM_LoadKind/fresh:0", 1, 10000000, "load/stream", 2.0,
     "record-file load with its checks, summaries and statistics / streaming the file's bytes, realistic, 10^7 x 8"),
    ("AnalysisWindowBench", "BM_OpenAnalysis", 1, 10000000, "open_ms", 100,
     "analysis popup shown after the click on its button, realistic, 10^7 x 8"),
    ("AnalysisWindowBench", "BM_OpenAnalysis", 1, 10000000, "max_stall_ms", 16.7,
     "longest stop of the window thread until the analysis popup's figures are painted, realistic, 10^7 x 8"),
]


def parse_name(name):
    """BM_X/kind:1/records:100/manual_time_median -> ("BM_X", 1, 100) or ("BM_X", None, None)."""
    name = re.sub(r"_(median|mean|stddev|cv)$", "", name)
    parts = name.split("/")
    kind = records = None
    rest = [parts[0]]
    for p in parts[1:]:
        if p.startswith("kind:"):
            kind = int(p[5:])
        elif p.startswith("records:"):
            records = int(p[8:])
        elif p.isdigit() and records is None:
            records = int(p)
        elif p not in ("manual_time", "real_time") and not p.startswith("iterations:"):
            rest.append(p)
    return "/".join(rest), kind, records


def load(results):
    rows = defaultdict(dict)  # (exe, bench, kind, records) -> {"real":, "cpu":, counters...}
    for f in sorted(os.listdir(results)):
        if not f.endswith(".json"):
            continue
        exe = f[:-5]
        with open(os.path.join(results, f)) as fh:
            data = json.load(fh)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            bench, kind, records = parse_name(b["name"])
            scale = UNIT_MS.get(b.get("time_unit", "ns"), 1e-6)
            row = {"real": b["real_time"] * scale, "cpu": b["cpu_time"] * scale}
            for k, v in b.items():
                if k in ("real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads",
                         "family_index", "per_family_instance_index", "run_name", "run_type",
                         "aggregate_name", "aggregate_unit", "time_unit", "name", "label"):
                    continue
                if isinstance(v, (int, float)):
                    row[k] = v
            rows[(exe, bench, kind, records)] = row
    return rows


# The scale table: (figure, source). A source is (executable, benchmark, data set, value) read from a
# Google Benchmark result, a list of them (the first one measured counts), or "scale:NAME" for the
# lines "scale<TAB>NAME<TAB>RECORDS<TAB>VALUE" that a timing harness prints.
SCALE = [
    ("open to settled window (ms)", ("HistoryWindowBench", "BM_OpenRecordFile", 1, "real")),
    ("first frame (ms)", [("HistoryWindowBench", "BM_OpenRecordFile", 1, "first_frame_ms"),
                          ("HistoryChartBench", "BM_FirstRenderAfterNewData", 1, "real")]),
    ("drag step (ms)", ("HistoryChartBench", "BM_DragStep", 1, "real")),
    ("zoom (ms)", ("HistoryChartBench", "BM_Zoom", 1, "real")),
    ("analysis (ms)", [("AnalysisBench", "BM_Analysis", None, "real"),
                       ("AnalysisBench", "BM_Analysis", 1, "real")]),
    ("archive store (ms)", "scale:archive store ms"),
    ("memory held (MB)", ("HistoryWindowBench", "BM_OpenRecordFile", 1, "held_MB")),
]
SCALE_RECORDS = [10000, 100000, 1000000, 10000000]


def harness_lines(results, tag):
    """The TAB-separated lines starting with tag in the text outputs of the timing harnesses."""
    found = []
    for f in sorted(os.listdir(results)):
        if f.endswith(".txt") and f != "machine.txt":
            for line in open(os.path.join(results, f), errors="replace"):
                fields = line.rstrip("\n").split("\t")
                if fields[0] == tag:
                    found.append(fields[1:])
    return found


def scale_values(rows, results):
    """{figure: {records: value}} for the scale table."""
    scaled = defaultdict(dict)
    for fields in harness_lines(results, "scale"):
        if len(fields) >= 3:
            try:
                scaled["scale:" + fields[0]][int(fields[1])] = float(fields[2])
            except ValueError:
                pass
    out = {}
    for figure, source in SCALE:
        if isinstance(source, str):
            out[figure] = scaled.get(source, {})
            continue
        values = {}
        for exe, bench, kind, value in source if isinstance(source, list) else [source]:
            for records in SCALE_RECORDS:
                row = dict(rows.get((exe, bench, kind, records)) or {})
                if "held/data" in row and "data_MB" in row:
                    row["held_MB"] = row["held/data"] * row["data_MB"]
                if records not in values and value in row:
                    values[records] = row[value]
        out[figure] = values
    return out


def scale_section(rows, results, docs, gnuplot):
    values = scale_values(rows, results)
    out = ["## Scale", "",
           "Realistic data set, 8 channels. Growth is the figure at 10^7 records over the one at 10^6:",
           "about 10 for work that grows linearly with the records, about 1 for work that stays flat.", "",
           "| figure | " + " | ".join("10^%d" % (len(str(r)) - 1) for r in SCALE_RECORDS) + " | growth 10^6 to 10^7 |",
           "|---|" + "---|" * (len(SCALE_RECORDS) + 1)]
    for figure, _ in SCALE:
        v = values[figure]
        growth = v[10000000] / v[1000000] if v.get(1000000) and 10000000 in v else None
        out.append("| %s | %s | %s |" % (figure, " | ".join(fmt(v.get(r)) for r in SCALE_RECORDS), fmt(growth)))
    out.append("")
    measured = [(f, v) for f, v in values.items() if v]
    if gnuplot and measured:
        os.makedirs(os.path.join(docs, "bench"), exist_ok=True)
        dat = os.path.join(docs, "bench", "scale.dat")
        with open(dat, "w") as fh:
            for figure, v in measured:
                fh.write("# %s\n" % figure)
                for records in sorted(v):
                    fh.write("%d %g\n" % (records, v[records]))
                fh.write("\n\n")
        plots = ["'%s' index %d with linespoints title '%s'" % (dat, i, f) for i, (f, _) in enumerate(measured)]
        script = "\n".join([
            "set terminal pngcairo size 900,560 noenhanced" if gnuplot == "cairo" else "set terminal png size 900,560",
            "set output '%s'" % os.path.join(docs, "bench", "scale.png"),
            "set logscale xy", "set format x '10^%L'", "set xlabel 'records (x 8 channels)'",
            "set ylabel 'ms (memory: MB)'", "set title 'Growth with the record count (log-log)'",
            "set key left top", "set grid", "plot " + ", ".join(plots), ""])
        subprocess.run(["gnuplot"], input=script.encode(), check=True)
        os.remove(dat)
        out += ["![growth with the record count](bench/scale.png)", ""]
    return out


def fmt(v):
    if v is None:
        return "-"
    if abs(v) >= 100:
        return "%.0f" % v
    if abs(v) >= 1:
        return "%.2f" % v
    return "%.3g" % v


def plot(rows, exe, bench, value, docs, gnuplot):
    series = defaultdict(list)
    for (e, b, kind, records), row in rows.items():
        if e == exe and b == bench and records is not None and value in row:
            series[kind].append((records, row[value]))
    if not series or not gnuplot:
        return None
    os.makedirs(os.path.join(docs, "bench"), exist_ok=True)
    slug = re.sub(r"[^A-Za-z0-9]+", "_", "%s_%s_%s" % (exe, bench, value)).strip("_")
    png = os.path.join("bench", slug + ".png")
    dat = os.path.join(docs, "bench", slug + ".dat")
    plots = []
    with open(dat, "w") as fh:
        for i, kind in enumerate(sorted(series, key=lambda k: -1 if k is None else k)):
            fh.write("# %s\n" % KINDS.get(kind, "all"))
            for records, v in sorted(series[kind]):
                fh.write("%d %g\n" % (records, v))
            fh.write("\n\n")
            plots.append("'%s' index %d with linespoints title '%s'" % (dat, i, KINDS.get(kind, "all")))
    ylabel = value + (" (ms)" if value in ("real", "cpu") else "")
    script = "\n".join([
        "set terminal pngcairo size 720,420 noenhanced" if gnuplot == "cairo" else "set terminal png size 720,420",
        "set output '%s'" % os.path.join(docs, png),
        "set logscale x", "set format x '10^%L'",
        "set xlabel 'records (x 8 channels)'", "set ylabel '%s'" % ylabel,
        "set title '%s %s'" % (bench, value), "set key left top", "set grid",
        "plot " + ", ".join(plots), ""])
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    os.remove(dat)
    return png


def main():
    results, docs = sys.argv[1], sys.argv[2]
    rows = load(results)
    try:
        terms = subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True).stderr.decode()
        gnuplot = "cairo" if "pngcairo" in terms else "png"
    except FileNotFoundError:
        gnuplot = None
    out = ["# Benchmarks", "",
           "Written by `scripts/bench.sh` (do not edit by hand). Every figure is the median of the",
           "repetitions; times are wall-clock (real) and CPU time of the process in milliseconds. Data sets:",
           "*smooth* (slow sine), *realistic* (daily cycle, drift, noise, runs of invalid samples, break",
           "points) and *noise* (uniform over the display range), 8 channels each. Memory figures are",
           "resident sizes read from `/proc/self/status` (VmRSS, VmHWM) against the data: 8 bytes per",
           "value and per time stamp. A memory figure is what one load raised the resident size by; at",
           "10^4 and 10^5 records the allocator hands back pages freed by the earlier runs of the same",
           "process, so those figures read low (down to 0) and only the 10^6 and 10^7 ones measure fresh",
           "memory. The machine is shared: other builds ran at the same time (see the load average), so",
           "wall-clock figures are above the CPU figures; both are given.", "", "## Machine", "", "```"]
    machine = os.path.join(results, "machine.txt")
    if os.path.exists(machine):
        out += open(machine).read().rstrip().split("\n")
    out += ["```", "", "## Targets", "", "| figure | measured (real) | measured (CPU) | target | ratio |",
            "|---|---|---|---|---|"]
    for exe, bench, kind, records, value, limit, what in TARGETS:
        row = dict(rows.get((exe, bench, kind, records)) or {})
        if value == "real/raw_read_ms" and row.get("raw_read_ms"):
            row[value] = row["real"] / row["raw_read_ms"]
        if not row or value not in row:
            out.append("| %s | not measured | | %s | |" % (what, limit))
            continue
        v = row[value]
        if limit == "held+1":
            limit = row["held/data"] + 1.0
        cpu = row["cpu"] if value == "real" else None
        out.append("| %s | %s | %s | %s | %.2f %s |" % (what, fmt(v), fmt(cpu), fmt(limit), v / limit,
                                                      "met" if v <= limit else "NOT met"))
    for fields in harness_lines(results, "target"):
        if len(fields) < 3:
            continue
        try:
            v, limit = float(fields[1]), float(fields[2])
        except ValueError:
            continue
        out.append("| %s | %s | | %s | %.2f %s |" % (fields[0], fmt(v), fmt(limit), v / limit if limit else 0,
                                                    "met" if v <= limit else "NOT met"))
    out += [""]
    out += scale_section(rows, results, docs, gnuplot)
    for exe in sorted({k[0] for k in rows}):
        out += ["## %s" % exe, ""]
        keys = sorted((k for k in rows if k[0] == exe),
                      key=lambda k: (k[1], -1 if k[2] is None else k[2], k[3] or 0))
        counters = sorted({c for k in keys for c in rows[k] if c not in ("real", "cpu")})
        out.append("| benchmark | data | records | real ms | CPU ms | " + " | ".join(counters) + " |")
        out.append("|---|---|---|---|---|" + "---|" * len(counters))
        for k in keys:
            row = rows[k]
            out.append("| %s | %s | %s | %s | %s | %s |" % (
                k[1], KINDS.get(k[2], "-"), k[3] if k[3] is not None else "-", fmt(row["real"]),
                fmt(row["cpu"]), " | ".join(fmt(row.get(c)) for c in counters)))
        out.append("")
        for bench in sorted({k[1] for k in keys if k[3] is not None}):
            values = ["real", "cpu"] + [c for c in counters if "/" in c]
            for value in values:
                png = plot(rows, exe, bench, value, docs, gnuplot)
                if png:
                    out.append("![%s %s](%s)" % (bench, value, png))
        out.append("")
    for f in sorted(os.listdir(results)):
        if f.endswith(".txt") and f != "machine.txt" and not os.path.exists(os.path.join(results, f[:-4] + ".json")):
            out += ["## %s" % f[:-4], "", "```"] + open(os.path.join(results, f)).read().rstrip().split("\n") + ["```", ""]
    with open(os.path.join(docs, "benchmarks.md"), "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
