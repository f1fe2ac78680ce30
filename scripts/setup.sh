#!/usr/bin/env bash
# Installs everything on a fresh machine (Debian packages, then the package)
# and shows the module working.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
python3 -m pip install --quiet .
python3 - <<'PY'
import ploxen_datasets as pd
print("ploxen_datasets", pd.__version__, "submodules:", ", ".join(pd.__all__[1:]))
PY
