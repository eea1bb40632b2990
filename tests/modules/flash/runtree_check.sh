#!/bin/sh
# The runnable tree with Strobix as the start application: a copy of the bin folder, the
# host's factory ini naming Flash=Strobix.dll with StartApplication 4; Orvex --headless opens
# the module on the simulated DG535 (GPIB-32.ini's debug bus), lists its channels, and at
# SIGTERM Strobix.ini is written and Delaydev has kept its settings.
#   runtree_check.sh BIN_DIR FACTORY_ORVEX_INI
set -eu
bin="$1"
factory="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp -rL "$bin" "$work/tree"
tree="$work/tree"
rm -f "$tree/Orvex.ini" "$tree/Strobix.ini" "$tree/Delaydev.INI"
sed 's/^StartApplication=.*/StartApplication=4/' "$factory" > "$tree/FactoryDefault/Orvex.ini"
grep -q '^Flash=Strobix.dll' "$tree/FactoryDefault/Orvex.ini"
cp "$tree/FactoryDefault/Strobix.ini" "$tree/Strobix.ini"
sed -i '/^\[Measurement List\]/,$d' "$tree/Strobix.ini"
mkdir -m 700 "$work/runtime"
log="$work/host.log"
(cd "$tree" && exec env XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen ./Orvex --headless) 2>"$log" &
pid=$!
listed=0
for _ in $(seq 1 300); do
  if grep -q "\[ Flash \]" "$log" && grep -q "Channel" "$log"; then
    listed=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$listed" -ne 1 ]; then
  echo "the host did not open Strobix and list its channels:" >&2
  cat "$log" >&2
  exit 1
fi
kill -TERM "$pid"
wait "$pid" || { echo "the host did not end cleanly" >&2; exit 1; }
pid=""
grep -q '^\[Measurement List\]' "$tree/Strobix.ini" || { echo "Strobix.ini was not written at exit" >&2; exit 1; }
grep -q '^OpenDelayDialog=FALSE' "$tree/Strobix.ini"
test -f "$tree/Delaydev.INI" || { echo "Delaydev was not opened" >&2; exit 1; }
echo "Strobix opened in the runnable tree; Strobix.ini and Delaydev.INI written"
