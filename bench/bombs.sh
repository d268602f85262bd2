#!/usr/bin/env bash
# Time and peak memory of each decompression bomb of tests/formats/bombs_test.cpp, every row run
# as a process of its own. The time is the load's own (the test records it); the peak memory is
# the whole process's, so it includes building the input (a few MiB at most) and the program's
# start, printed at the end. Goal: each under 0.1 s and 64 MiB.
#   bench/bombs.sh [path/to/test_formats]
set -euo pipefail
program=${1:-build/tests/test_formats}
# A bomb that does allocate must not take the machine with it: 2 GiB of address space at most.
ulimit -v $((2 << 20))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program alone, running no test: its start and its libraries.
/usr/bin/time -f '%e %M' -o "$work/base" "$program" --gtest_filter=None >/dev/null
read -r base_s base_kib <"$work/base"
echo "| Cas | Chargement (s) | Processus (s) | Pic (Mio) | Résultat |"
echo "|---|---:|---:|---:|---|"
for name in $("$program" --gtest_list_tests --gtest_filter='Bombs/*' | awk '/^  / { print $1 }'); do
  result=ok
  rm -f "$work/t.json"
  /usr/bin/time -f '%e %M' -o "$work/t" "$program" --gtest_filter="Bombs/BombTest.$name" \
    --gtest_output="json:$work/t.json" >"$work/log" 2>&1 || result=ÉCHEC
  read -r s kib < <(tail -1 "$work/t")
  load=$(/usr/bin/python3 -c 'import json, sys
for suite in json.load(open(sys.argv[1]))["testsuites"]:
    for case in suite["testsuite"]:
        print(case.get("load_seconds", "nan"))' "$work/t.json" 2>/dev/null || echo nan)
  printf '| %s | %.4f | %.2f | %.1f | %s |\n' "${name#*/}" "$load" "$s" "$(echo "$kib / 1024" | bc -l)" "$result"
done
printf '\nProgramme de test seul (démarrage, aucun cas) : %.2f s, %.1f Mio.\n' "$base_s" "$(echo "$base_kib / 1024" | bc -l)"
