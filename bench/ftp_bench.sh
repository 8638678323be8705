#!/usr/bin/env bash
# FTP throughput of our session against the curl tool, in one run on local servers: a 64 MiB
# file is put to and got from pyftpdlib on 127.0.0.1, plain and with explicit TLS, each way
# several times by build/bin/varnox_ftp_bench and by `curl -T` / `curl -o` (with
# `--ssl-reqd` for TLS); each time covers a whole program run (start, connect, log in,
# transfer, quit). Our uploads go to a temporary name and are renamed, and our downloads ask
# for the size first, as the program does; the TLS server's self-signed certificate is
# trusted once and known from then on, as for a user who answered Yes. Prints the median
# times and their ratio.
#
#   bench/ftp_bench.sh [BUILD_DIR] [ROUNDS]      (defaults: build, 5)
#
# Targets: plain within 10% of curl (ratio at most 1.10), TLS within 15% (at most 1.15).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
rounds=${2:-5}
bench="$build_dir/bin/varnox_ftp_bench"
if [ ! -x "$bench" ]; then
    echo "build first: $bench is missing (cmake --build --preset ci)" >&2
    exit 1
fi
command -v curl >/dev/null || { echo "the curl tool is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/varnox-ftp-bench-XXXXXX")
cleanup() {
    exec 3>&-  # the servers' input ends, and so do they
    wait
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root" "$work/local" "$work/plain" "$work/tls"
head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/local/big.bin"
cp "$work/local/big.bin" "$work/root/big.bin"
user=bench
password=bench

# The servers run until their input ends: a pipe that this script holds open.
mkfifo "$work/hold"
exec 3<>"$work/hold"
# Starts a server (the script prints its port once it listens) and prints that port.
start_server() {
    local config=$1
    /usr/bin/python3 tests/support/ftp_server.py "$config" > "$config.port" < "$work/hold" 3>&- &
    for _ in $(seq 100); do
        [ -s "$config.port" ] && break
        sleep 0.1
    done
    head -n 1 "$config.port"
}
for kind in plain tls; do
    tls=""
    [ "$kind" = tls ] && tls=', "tls": "explicit"'
    cat > "$work/$kind/config.json" <<JSON
{"accounts": [{"name": "$user", "password": "$password", "home": "$work/root"}]$tls}
JSON
done
plain_port=$(start_server "$work/plain/config.json")
tls_port=$(start_server "$work/tls/config.json")

now() { date +%s%N; }
# Runs a command and prints its wall time in seconds.
timed() {
    local start end
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

verdict=0
printf '%-26s %12s %12s %8s\n' "64 MiB, $rounds rounds" "varnox (s)" "curl (s)" "ratio"
for kind in plain tls; do
    if [ "$kind" = plain ]; then
        ours_server="127.0.0.1:$plain_port" curl_flags=() limit=1.10
        url="ftp://$user:$password@127.0.0.1:$plain_port"
    else
        ours_server="ftpes://127.0.0.1:$tls_port" curl_flags=(--ssl-reqd -k) limit=1.15
        url="ftp://$user:$password@127.0.0.1:$tls_port"
    fi
    ours_put=() curl_put=() ours_get=() curl_get=()
    for ((i = 1; i <= rounds; i++)); do
        # Alternate who goes first so neither always meets a warmer cache.
        if ((i % 2)); then order="ours curl"; else order="curl ours"; fi
        for who in $order; do
            rm -f "$work/root/up.bin" "$work/local/down.bin"
            if [ "$who" = ours ]; then
                ours_put+=("$(timed "$bench" put "$ours_server" "$user" "$password" "$work/local/big.bin" up.bin "$work/trusted_servers.txt")")
                ours_get+=("$(timed "$bench" get "$ours_server" "$user" "$password" "$work/local/down.bin" big.bin "$work/trusted_servers.txt")")
            else
                curl_put+=("$(timed curl -sS "${curl_flags[@]}" -T "$work/local/big.bin" "$url/up.bin")")
                curl_get+=("$(timed curl -sS "${curl_flags[@]}" -o "$work/local/down.bin" "$url/big.bin")")
            fi
            cmp -s "$work/local/big.bin" "$work/root/up.bin" || { echo "$who: uploaded file differs" >&2; exit 1; }
            cmp -s "$work/local/big.bin" "$work/local/down.bin" || { echo "$who: downloaded file differs" >&2; exit 1; }
        done
    done
    for op in put get; do
        declare -n ours="ours_$op" theirs="curl_$op"
        o=$(printf '%s\n' "${ours[@]}" | median)
        c=$(printf '%s\n' "${theirs[@]}" | median)
        ratio=$(awk -v o="$o" -v c="$c" 'BEGIN { printf "%.3f", o / c }')
        printf '%-26s %12s %12s %8s\n' "$kind $op (median)" "$o" "$c" "$ratio"
        if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
            echo "target missed: $kind $op more than $(awk -v l="$limit" 'BEGIN { printf "%d", (l - 1) * 100 + 0.5 }')% slower than curl"
            verdict=1
        fi
        unset -n ours theirs
    done
done
[ "$verdict" -eq 0 ] && echo "targets met: plain within 10% of curl, TLS within 15%"
exit "$verdict"
