"""Writing synthetic Sodir CSV caches for the benchmarks: dates and tables as
the FactPages exports hold them (comma-separated, quoted only where needed,
"\\n" line ends)."""
import datetime
import os

DAY_MS = 86_400_000
EPOCH_ORDINAL = 719163  # date(1970, 1, 1).toordinal()


def iso(days):
    """The ISO text of the date `days` after 1970-01-01."""
    return datetime.date.fromordinal(EPOCH_ORDINAL + days).isoformat()


def quote(cell):
    if any(c in cell for c in ',"\r\n'):
        return '"' + cell.replace('"', '""') + '"'
    return cell


def write_table(csv_dir, name, header, rows):
    """Writes <csv_dir>/<name>.csv: the header, then the rows (lists of texts)."""
    with open(os.path.join(csv_dir, name + ".csv"), "w", encoding="utf-8", newline="") as f:
        f.write(",".join(header) + "\n")
        for row in rows:
            f.write(",".join(quote(cell) for cell in row) + "\n")
