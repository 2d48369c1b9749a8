#!/usr/bin/env bash
# docs/SCALING.md's GNU parallel recipe on one machine, run as it is written there on a few small photos
# in a tree: every photo is drawn once, into the same tree; a damaged photo fails its job alone, and
# once it is mended --resume-failed redoes that job only; a further run draws nothing.
# Usage: scaling_recipe_test.sh GRAPHITORIUM_CLI
set -euo pipefail
cli=$1
sample=$(realpath "$(dirname "$0")/../../resources/engine/sample.jpg")
fail() { echo "scaling_recipe_test: $*" >&2; exit 1; }
command -v parallel >/dev/null || fail "GNU parallel is missing (scripts/setup installs it)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$(realpath "$cli")" "$work/bin/graphitorium-cli"
export PATH="$work/bin:$PATH"
cd "$work"

mkdir -p photos/2024/summer photos/2025
i=0
for photo in photos/a.jpg photos/2024/b.jpg photos/2024/summer/c.png photos/2024/summer/d.jpg photos/2025/a.jpg; do
    i=$((i + 1))
    graphitorium-cli filter "$sample" "$photo" resize:$((40 + 7 * i))x -q
done
good=$(mktemp -p "$work")
cp photos/2025/a.jpg "$good"
echo "not a photo" > photos/2025/a.jpg  # damaged: fails until it is mended

# The recipe, as docs/SCALING.md writes it.
recipe() {
    parallel --will-cite --joblog drawn.log "$@" --jobs 8 \
        graphitorium-cli draw -q --threads 1 {} -o drawings/{//}/ --report drawn.jsonl :::: photos.txt
}
find photos -type f \( -iname '*.jpg' -o -iname '*.png' \) | sort > photos.txt
[ "$(wc -l < photos.txt)" -eq 5 ] || fail "the list holds $(wc -l < photos.txt) photos, not 5"

status=0
recipe || status=$?
[ "$status" -eq 1 ] || fail "parallel should report one failed job, not status $status"
expected="drawings/photos/2024/Graphitorium - b.jpg
drawings/photos/2024/summer/Graphitorium - c.png.jpg
drawings/photos/2024/summer/Graphitorium - d.jpg
drawings/photos/Graphitorium - a.jpg"
drawn=$(find drawings -type f | sort)
[ "$drawn" = "$expected" ] || fail "the first run drew:
$drawn"
[ "$(grep -c '"status":"drawn"' drawn.jsonl)" -eq 4 ] || fail "the report does not say 4 drawn: $(cat drawn.jsonl)"
grep -q '"input":"photos/2025/a.jpg".*"status":"failed"' drawn.jsonl || fail "the report does not name the failure"
[ "$(awk -F'\t' 'NR > 1 && $7 != 0' drawn.log | wc -l)" -eq 1 ] || fail "the job log should hold one failed job"

# Mended, the failed job alone runs again.
cp "$good" photos/2025/a.jpg
before=$(stat -c %Y%N drawings/photos/Graphitorium\ -\ a.jpg)
recipe --resume-failed || fail "the rerun failed"
[ -f "drawings/photos/2025/Graphitorium - a.jpg" ] || fail "the mended photo was not drawn"
[ "$(find drawings -type f | wc -l)" -eq 5 ] || fail "not every photo has one drawing"
[ "$(wc -l < drawn.jsonl)" -eq 6 ] || fail "the rerun should have run one job: $(cat drawn.jsonl)"
[ "$(stat -c %Y%N drawings/photos/Graphitorium\ -\ a.jpg)" = "$before" ] || fail "a drawing was made again"

# Done: with the log nothing runs; without it every photo is skipped as drawn already.
recipe --resume-failed || fail "the third run failed"
[ "$(wc -l < drawn.jsonl)" -eq 6 ] || fail "the third run ran jobs"
rm drawn.log
recipe || fail "a run without the log failed"
[ "$(grep -c '"status":"skipped"' drawn.jsonl)" -eq 5 ] || fail "a run without the log should skip all 5"
[ "$(find drawings -type f | wc -l)" -eq 5 ] || fail "a run without the log drew again"
echo "scaling_recipe_test: every photo drawn once; reruns redo only what failed"
