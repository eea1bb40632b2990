#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host on the simulated detector.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [ -x build/bin/Orvex ]; then
  exec build/bin/Orvex "$@"
fi
cat <<'MSG'
The host program (build/bin/Orvex) is not built yet. So far the project builds the data
pool (build/bin/libDatapool.so) and the platform layer beneath it; scripts/test.sh runs
their tests.
MSG
