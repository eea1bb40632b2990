#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, moves the folder elsewhere and checks that
# it stands on its own: every library it holds resolves inside it (ldd), every run path is
# $ORIGIN (or $ORIGIN/.. in Portlink/) with no absolute path, and the host started from it
# with --headless on the simulated detector lists its channels.
#   scripts/install_check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
build_abs="$(cd "$build" && pwd)"
work="$(mktemp -d)"
host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
tree="$work/moved"
fail=0
problem() {
  echo "install check: $*" >&2
  fail=1
}

for entry in Orvex FactoryDefault/Orvex.ini FactoryDefault/Detcore.ini Detcore.ini Simulated.wc Setting \
             Portlink/libDetlink.so Portlink/libwnaspi32.so libDatapool.so libDetcore.so; do
  [ -e "$tree/$entry" ] || problem "missing $entry"
done

mapfile -t elves < <(find "$tree" -type f \( -name '*.so' -o -name Orvex \) | sort)
[ "${#elves[@]}" -gt 0 ] || problem "no program or library installed"
for file in "${elves[@]}"; do
  name="${file#"$tree"/}"
  runpath="$(readelf -d "$file" | sed -n 's/.*Library \(rpath\|runpath\): \[\(.*\)\]/\2/p')"
  if [ -z "$runpath" ]; then
    problem "$name: no run path"
  fi
  IFS=: read -r -a entries <<< "$runpath"
  for entry in "${entries[@]}"; do
    case "$name:$entry" in
      *:\$ORIGIN | Portlink/*:\$ORIGIN/.. | Portlink/*:\$ORIGIN/../) ;;
      *) problem "$name: run path entry '$entry'" ;;
    esac
  done
  if grep -q "$build_abs" <<< "$(readelf -d "$file")"; then
    problem "$name: names the build folder"
  fi
  # Every library outside the system's folders comes from the tree itself.
  resolved="$(ldd "$file")"
  while read -r line; do
    case "$line" in
      *"not found"*) problem "$name: $line" ;;
      *"=> /"*)
        path="${line#*=> }"
        path="${path%% (*}"
        case "$path" in
          "$tree"/* | /lib/* | /lib64/* | /usr/lib/* | /usr/lib64/*) ;;
          *) problem "$name: $line" ;;
        esac
        ;;
    esac
  done <<< "$resolved"
  for own in $(cd "$tree" && ls lib*.so); do
    if grep -q "^[[:space:]]*$own =>" <<< "$resolved" && ! grep -q "$own => $tree/" <<< "$resolved"; then
      problem "$name: $own resolves outside the tree"
    fi
  done
done

# The host from the moved tree, without windows, on the simulated detector of its
# Detcore.ini (debug mode), until it has listed its channels; then again with Lumivolt as
# the start module (its windows and their control dialogs made, every box answered on the
# standard error stream).
runtime="$work/runtime"
mkdir -m 700 "$runtime"
run_host() {
  local what="$1" log="$work/host-$1.log"
  (cd "$tree" && exec env XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen ./Orvex --headless) 2>"$log" &
  host_pid=$!
  local listed=0
  for _ in $(seq 1 300); do
    if grep -q "Channel" "$log"; then
      listed=1
      break
    fi
    if ! kill -0 "$host_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ "$listed" -eq 1 ]; then
    grep "Channel" "$log"
    # A module's open finishes after the channels are listed.
    sleep 1
    kill -TERM "$host_pid"
    if ! wait "$host_pid"; then problem "$what: the host did not end cleanly on SIGTERM"; cat "$log" >&2; fi
  else
    problem "$what: the host listed no channel within 30 s:"
    cat "$log" >&2
  fi
  host_pid=""
}
run_host start
[ -e "$tree/libLumivolt.so" ] || problem "missing libLumivolt.so"
if [ -e "$tree/Orvex.ini" ]; then
  # Lumivolt is the sixth module of [ORVEX_APPLICATION].
  sed -i 's/^StartApplication=[^\r]*/StartApplication=5/' "$tree/Orvex.ini"
  grep -q "^LED=Lumivolt.dll" "$tree/Orvex.ini" || problem "Orvex.ini lists no Lumivolt"
  # The started module writes its settings at the end: Lumivolt.ini again shows it ran.
  rm -f "$tree/Lumivolt.ini"
  run_host lumivolt
  [ -e "$tree/Lumivolt.ini" ] || problem "lumivolt: the host did not start Lumivolt (no Lumivolt.ini written)"
else
  problem "the host wrote no Orvex.ini"
fi

if [ "$fail" -ne 0 ]; then
  echo "install check failed" >&2
  exit 1
fi
echo "install check: ${#elves[@]} files resolve inside the moved tree; the host listed its channels, also with Lumivolt"
