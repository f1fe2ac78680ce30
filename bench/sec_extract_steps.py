#!/usr/bin/env python3
"""Times extraction steps against Python scripts that write the same rows.

Builds bench/sec_extract_steps_bench in Release mode (build/bench), prepares
workdirs under $TMPDIR and prints, in one run:

  - the XBRL step over 256 generated company-facts documents (~20 MB, a few
    hundred concepts each, the 24 kept ones among them) against json + csv
    writing the same metric_fact.csv, with the peak resident memory of each;
  - the 13F step over copies of the SEC's sample information table against
    ElementTree.iterparse + csv writing the same three tables, and what the
    XML step, which also reads every information table, adds to it;
  - the proxy and XML steps on one worker and on all, with the speed-up,
    beside that of pure arithmetic on the same pool (what the machine's
    other load leaves at the moment) and, for the XML step, that of its
    parsing alone.

The outputs of each pair are compared byte for byte. Work times are measured
inside each process (interpreter and process start excluded); each figure is
the median of several rounds.

Usage: python3 bench/sec_extract_steps.py [rounds]
"""
import json
import os
import random
import shutil
import statistics
import sys
import tempfile

from native_bench import BUILD, ROOT, build_native, run_child

BENCH = os.path.join(BUILD, "sec_extract_steps_bench")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "sec")
STAMP = "2024-05-01T12:34:56Z"

KEPT = [
    "Revenues", "RevenueFromContractWithCustomerExcludingAssessedTax", "CostOfRevenue",
    "GrossProfit", "OperatingIncomeLoss", "NetIncomeLoss", "EarningsPerShareBasic",
    "EarningsPerShareDiluted", "ResearchAndDevelopmentExpense",
    "SellingGeneralAndAdministrativeExpense", "Assets", "AssetsCurrent", "Liabilities",
    "LiabilitiesCurrent", "StockholdersEquity", "CashAndCashEquivalentsAtCarryingValue",
    "LongTermDebtNoncurrent", "RetainedEarningsAccumulatedDeficit",
    "NetCashProvidedByUsedInOperatingActivities", "NetCashProvidedByUsedInInvestingActivities",
    "NetCashProvidedByUsedInFinancingActivities", "CommonStockSharesOutstanding",
    "WeightedAverageNumberOfSharesOutstandingBasic",
    "WeightedAverageNumberOfDilutedSharesOutstanding",
]

# The Python side of the XBRL step: json.load, the same walk and cells, csv.
XBRL_SCRIPT = r'''
import csv, decimal, json, math, os, resource, sys, time
KEPT = set(json.loads(sys.argv[3]))
STAMP = sys.argv[4]
def positional(value):
    text = format(decimal.Decimal(repr(value)), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text
def value_text(value):
    value = float(value)
    if math.isnan(value): return "NaN"
    if math.isinf(value): return "inf" if value > 0 else "-inf"
    if abs(value) < 1e15 and value == int(value): return str(int(value))
    return positional(value)
def quarters(fact):
    if not fact.get("start"): return "0"
    fp = fact.get("fp") or ""
    if fp == "FY": return "4"
    return "1" if fp in ("Q1", "Q2", "Q3", "Q4") else "0"
start = time.perf_counter()
directory, out = sys.argv[1], sys.argv[2]
with open(out, "w", newline="") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(["metric_fact_nid", "issuer_cik", "tag", "ddate", "qtrs", "uom", "value",
                "dimensional_context", "source_form", "source_accession", "source_document",
                "source_url", "source_lot", "source_page", "source_paragraph",
                "source_extracted_at"])
    for name in os.listdir(directory):
        if not (name.startswith("companyfacts_CIK") and name.endswith(".json") and len(name) >= 21):
            continue
        cik = name[16:-5].lstrip("0") or "0"
        with open(os.path.join(directory, name), "rb") as doc:
            facts = json.load(doc).get("facts", {})
        i = 0
        for taxonomy, concepts in facts.items():
            for concept, body in concepts.items():
                if concept not in KEPT: continue
                tag = taxonomy + ":" + concept
                for unit, values in body.get("units", {}).items():
                    for fact in values:
                        accn = fact.get("accn", "")
                        frame = fact.get("frame", "")
                        if not frame:
                            frame = str(fact.get("fy") or 0) + (fact.get("fp") or "")
                        w.writerow([f"{accn}-{i}-{tag}", cik, tag, fact.get("end", ""),
                                    quarters(fact), unit, value_text(fact.get("val", 0)), frame,
                                    fact.get("form") or "10-K", accn, "",
                                    "/Archives/edgar/data/%s/%s/" % (cik.lstrip("0"),
                                                                     accn.replace("-", "")),
                                    "", "", "", STAMP])
                        i += 1
print("%.6f" % (time.perf_counter() - start))
'''

# The Python side of the 13F step: ElementTree.iterparse, the same cells, csv.
FORM13F_SCRIPT = r'''
import csv, decimal, math, os, sys, time
import xml.etree.ElementTree as ET
STAMP = sys.argv[3]
TEXTS = {"nameOfIssuer", "titleOfClass", "cusip", "figi", "sshPrnamtType", "putCall",
         "investmentDiscretion"}
NUMBERS = {"value", "sshPrnamt", "Sole", "Shared", "None"}
def positional(value):
    text = format(decimal.Decimal(repr(value)), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text
def number_text(text):
    try:
        value = float(text.replace(",", ""))
    except ValueError:
        return ""
    if value == 0: return ""
    if math.isnan(value): return "NaN"
    if math.isinf(value): return "inf" if value > 0 else "-inf"
    return str(int(value)) if value.is_integer() else positional(value)
def dashed(name):
    return "%s-%s-%s" % (name[:10], name[10:12], name[12:]) if len(name) == 18 and name.isdigit() else name
def holdings(path):
    found, current, managers = [], None, None
    for event, elem in ET.iterparse(path, events=("start", "end")):
        local = elem.tag.rsplit("}", 1)[-1]
        if event == "start":
            if local == "infoTable": current = {}
            elif local == "otherManagers" and current is not None: managers = []
            continue
        if local == "infoTable":
            found.append(current)
            current = None
            elem.clear()
        elif current is not None:
            text = (elem.text or "").strip()
            if local == "otherManager" and managers is not None and text: managers.append(text)
            elif local == "otherManagers":
                current["otherManagers"] = ",".join(managers or [])
                managers = None
            elif (local in TEXTS or local in NUMBERS) and text:
                current[local] = text
    return found
start = time.perf_counter()
filings, processed = sys.argv[1], sys.argv[2]
managers, securities = set(), set()
def open_table(name, header):
    f = open(os.path.join(processed, name + ".csv"), "w", newline="")
    w = csv.writer(f, lineterminator="\n")
    w.writerow(header)
    return f, w
PROV = ["source_form", "source_accession", "source_document", "source_url", "source_lot",
        "source_page", "source_paragraph", "source_extracted_at"]
fm, wm = open_table("institutional_manager", ["manager_cik", "name"])
fs_, ws = open_table("security", ["cusip", "name", "title_of_class"])
fh, wh = open_table("institutional_holding", [
    "institutional_holding_nid", "manager_cik", "cusip", "name_of_issuer", "title_of_class",
    "figi", "value", "shares", "shares_type", "put_call", "investment_discretion", "voting_sole",
    "voting_shared", "voting_none", "other_managers", "quarter"] + PROV)
for cik_dir in os.listdir(filings):
    cik_path = os.path.join(filings, cik_dir)
    if not os.path.isdir(cik_path): continue
    for acc in os.listdir(cik_path):
        acc_path = os.path.join(cik_path, acc)
        if not os.path.isdir(acc_path): continue
        for name in os.listdir(acc_path):
            if not (name.endswith(".xml") and ("13f" in name or "13F" in name or "infotable" in name)):
                continue
            rows = holdings(os.path.join(acc_path, name))
            if not rows: continue
            cik = cik_dir.lstrip("0") or "0"
            accession = dashed(acc)
            if cik not in managers:
                managers.add(cik)
                wm.writerow([cik, cik])
            url = "/Archives/edgar/data/%s/%s/%s" % (cik.lstrip("0"), accession.replace("-", ""), name)
            for i, h in enumerate(rows):
                cusip = h.get("cusip", "")
                if not cusip: continue
                if cusip not in securities:
                    securities.add(cusip)
                    ws.writerow([cusip, h.get("nameOfIssuer", ""), h.get("titleOfClass", "")])
                wh.writerow(["%s-%d-%s" % (accession, i, cusip), cik, cusip,
                             h.get("nameOfIssuer", ""), h.get("titleOfClass", ""), h.get("figi", ""),
                             number_text(h.get("value", "")), number_text(h.get("sshPrnamt", "")),
                             h.get("sshPrnamtType", ""), h.get("putCall", ""),
                             h.get("investmentDiscretion", ""), number_text(h.get("Sole", "")),
                             number_text(h.get("Shared", "")), number_text(h.get("None", "")),
                             h.get("otherManagers", ""), "", "13F-HR", accession, name, url, i,
                             "", "", STAMP])
for f in (fm, fs_, fh): f.close()
print("%.6f" % (time.perf_counter() - start))
'''


def run_measured(command):
    """(stdout, peak RSS in KiB, CPU seconds) of a child process."""
    out, _, usage = run_child(command)
    return out, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def native(step, workdir, form, workers=None):
    """(seconds, peak RSS KiB, CPU seconds, files_read, parse_errors, rows) of one native run."""
    command = [BENCH, step, workdir, form] + ([str(workers)] if workers else [])
    out, _, cpu = run_measured(command)
    fields = out.split()
    return (float(fields[1]), int(fields[2]), cpu, int(fields[3]), int(fields[4]),
            int(fields[5]))


def python_baseline(script, args):
    """(seconds, peak RSS KiB, CPU seconds) of one baseline run."""
    out, rss, cpu = run_measured([sys.executable, "-c", script] + args)
    return float(out.split()[-1]), rss, cpu


def median_runs(rounds, run):
    """Median seconds, largest peak RSS and median CPU seconds of `rounds` runs."""
    results = [run() for _ in range(rounds)]
    return (statistics.median(r[0] for r in results), max(r[1] for r in results),
            statistics.median(r[2] for r in results))


def fact(rng, fy, fp, start, end, accn, form, frame, val):
    record = {"end": end, "val": val, "accn": accn, "fy": fy, "fp": fp, "form": form,
              "filed": "%d-02-01" % (fy + 1)}
    if start:
        record["start"] = start
    if frame:
        record["frame"] = frame
    return record


def company_facts(rng, cik, concepts):
    """One company-facts document: a few hundred concepts, the kept ones among them."""
    taxonomy = {}
    for name in concepts:
        facts = []
        for k in range(rng.randint(2, 5) if name in KEPT else rng.randint(1, 2)):
            fy = 2015 + k
            accn = "%010d-%02d-%06d" % (cik, fy % 100, rng.randint(1, 999999))
            duration = rng.random() < 0.6
            value = rng.choice([rng.randint(-10**9, 10**12), round(rng.uniform(-50, 50), 2)])
            facts.append(fact(rng, fy, rng.choice(["FY", "Q1", "Q2", "Q3"]),
                              "%d-01-01" % fy if duration else None, "%d-12-31" % fy, accn,
                              rng.choice(["10-K", "10-Q", "10-K/A"]),
                              rng.choice(["", "CY%d" % fy, "CY%dQ4I" % fy]), value))
        taxonomy[name] = {"label": name + " label", "description": "The amount of " + name,
                          "units": {"USD": facts}}
    return {"cik": cik, "entityName": "Company %d" % cik,
            "facts": {"dei": {"EntityCommonStockSharesOutstanding": {
                "label": "Shares", "units": {"shares": [{"end": "2023-12-31", "val": 1000}]}}},
                "us-gaap": taxonomy}}


def prepare_xbrl(workdir):
    rng = random.Random(13)
    directory = os.path.join(workdir, "raw", "financials")
    os.makedirs(directory)
    others = ["Concept%03dOfTheTaxonomy" % n for n in range(300)]
    total = 0
    for n in range(256):
        concepts = others[: rng.randint(150, 190)] + KEPT
        rng.shuffle(concepts)
        text = json.dumps(company_facts(rng, 100000 + n, concepts))
        with open(os.path.join(directory, "companyfacts_CIK%010d.json" % (100000 + n)), "w") as f:
            f.write(text)
        total += len(text)
    return total


def copy_filings(workdir, documents, copies):
    """`copies` filing directories, each holding one copy of every (name, fixture)."""
    for n in range(copies):
        directory = os.path.join(workdir, "raw", "filings", "%010d" % (1000 + n % 97),
                                 "%010d24%06d" % (1000 + n % 97, n))
        os.makedirs(directory, exist_ok=True)
        for name, fixture in documents:
            shutil.copyfile(os.path.join(FIXTURES, fixture), os.path.join(directory, name))


def same_bytes(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


def report_pair(label, ours, theirs):
    """Prints the native and baseline lines and the speed-up of two (s, KiB, cpu) triples."""
    print("  %-18s %8.3f s   CPU %7.3f s   peak RSS %7.1f MB" % (
        "native", ours[0], ours[2], ours[1] / 1024))
    print("  %-18s %8.3f s   CPU %7.3f s   peak RSS %7.1f MB" % (
        label, theirs[0], theirs[2], theirs[1] / 1024))
    print("  speed-up %.1fx wall, %.1fx CPU (goal >= 5x; load average now %.1f)" % (
        theirs[0] / ours[0], theirs[2] / ours[2], os.getloadavg()[0]))


def bench_xbrl(rounds, scratch):
    workdir = os.path.join(scratch, "xbrl")
    size = prepare_xbrl(workdir)
    ours = median_runs(rounds, lambda: native("xbrl", workdir, "-")[:3])
    stats = native("xbrl", workdir, "-")
    theirs_csv = os.path.join(scratch, "metric_fact.py.csv")
    theirs = median_runs(rounds, lambda: python_baseline(
        XBRL_SCRIPT, [os.path.join(workdir, "raw", "financials"), theirs_csv, json.dumps(KEPT),
                      STAMP]))
    same = same_bytes(os.path.join(workdir, "processed", "metric_fact.csv"), theirs_csv)
    print("XBRL step: 256 documents, %.1f MB, %d rows (byte-identical: %s)" % (
        size / 1e6, stats[5], same))
    report_pair("json + csv", ours, theirs)


def bench_13f(rounds, scratch):
    workdir = os.path.join(scratch, "13f")
    copies = 512
    copy_filings(workdir, [("form13fInfoTable.xml", "13f-infotable-sec-sample.xml")], copies)
    ours = median_runs(rounds, lambda: native("13f", workdir, "13F-HR")[:3])
    stats = native("13f", workdir, "13F-HR")
    theirs_dir = os.path.join(scratch, "13f-py")
    os.makedirs(theirs_dir, exist_ok=True)
    theirs = median_runs(rounds, lambda: python_baseline(
        FORM13F_SCRIPT, [os.path.join(workdir, "raw", "filings"), theirs_dir, STAMP]))
    same = all(same_bytes(os.path.join(workdir, "processed", t + ".csv"),
                          os.path.join(theirs_dir, t + ".csv"))
               for t in ("institutional_holding", "security", "institutional_manager"))
    size = copies * os.path.getsize(os.path.join(FIXTURES, "13f-infotable-sec-sample.xml"))
    print("13F step: %d tables of 169 holdings, %.1f MB, %d rows (byte-identical: %s)" % (
        copies, size / 1e6, stats[5], same))
    report_pair("iterparse + csv", ours, theirs)
    # The XML step offers every XML document to the ownership tries, these tables among them.
    xml = median_runs(rounds, lambda: native("xml", workdir, "13F-HR")[:3])
    print("  the XML step over the same tables %8.3f s   CPU %7.3f s: both steps %.2fx the 13F "
          "step (CPU %.2fx)" % (xml[0], xml[2], (xml[0] + ours[0]) / ours[0],
                                (xml[2] + ours[2]) / ours[2]))


def bench_scaling(rounds, scratch, step, form, documents, copies, reference="spin"):
    workdir = os.path.join(scratch, step)
    copy_filings(workdir, documents, copies)
    cores = os.cpu_count()
    # Rounds alternate between one worker and all, so that both meet the same load.
    runs = {"one": [], "all": [], "spin_one": [], "spin_all": []}
    for _ in range(rounds):
        runs["one"].append(native(step, workdir, form, 1)[:3])
        runs["all"].append(native(step, workdir, form, cores)[:3])
        runs["spin_one"].append(native(reference, workdir, form, 1)[:3])
        runs["spin_all"].append(native(reference, workdir, form, cores)[:3])
    one, all_, spin_one, spin_all = (
        tuple(statistics.median(r[i] for r in runs[key]) for i in range(3))
        for key in ("one", "all", "spin_one", "spin_all"))
    stats = native(step, workdir, form)
    speedup = one[0] / all_[0]
    print("%s step: %d documents, %d rows, %d parse errors" % (
        step, stats[3] + stats[4], stats[5], stats[4]))
    print("  one worker %8.3f s (CPU %.3f s)   %d workers %8.3f s (CPU %.3f s)" % (
        one[0], one[2], cores, all_[0], all_[2]))
    label = {"spin": "pure arithmetic", "xml-parse": "the parser alone"}[reference]
    print("  speed-up %.2f = %.2f x cores (goal >= 0.6); %s %.2f = %.2f x cores "
          "(load average now %.1f)" % (speedup, speedup / cores, label, spin_one[0] / spin_all[0],
                                       spin_one[0] / spin_all[0] / cores, os.getloadavg()[0]))


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    build_native("sec_extract_steps_bench")
    scratch = tempfile.mkdtemp(prefix="sec-steps-")
    try:
        bench_xbrl(rounds, scratch)
        bench_13f(rounds, scratch)
        bench_scaling(rounds, scratch, "proxy", "DEF 14A", [("def14a.htm", "def14a-cabot.html")],
                      48)
        xml = [("form4.xml", "form4-snowflake-2022.xml"), ("form3.xml", "form3-snowflake.xml"),
               ("form5.xml", "form5-snowflake.xml"), ("water.xml", "form4-374water.xml"),
               ("none.xml", "form3-no-securities.xml"), ("f144.xml", "form144-sec-sample.xml"),
               ("apple144.xml", "form144-apple.xml"), ("formd.xml", "formd-1685reit.xml"),
               ("infotable.xml", "13f-infotable-sec-sample.xml")]
        bench_scaling(rounds, scratch, "xml", "4", xml, 600)
        bench_scaling(rounds, scratch, "xml", "4", xml, 0, reference="xml-parse")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
