#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host on the simulated detector.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
if [ -x build/bin/Orvex ]; then
  exec build/bin/Orvex "$@"
fi
echo "The host program (build/bin/Orvex) was not built; see the build output above." >&2
exit 1
