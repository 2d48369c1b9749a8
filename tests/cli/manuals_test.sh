#!/usr/bin/env bash
# The manual pages and shell completions the package installs, as made at build time from the tool's
# help pages: both pages render without a warning and have the sections a manual has, every option a
# --help names is in the manual, the program's page lists the picture types the codecs read, and the
# completions load in their shells and complete commands, options and their values.
# Usage: manuals_test.sh PACKAGE_DIR GRAPHITORIUM_CLI
set -euo pipefail
package=$1
cli=$2
fail() { echo "manuals_test: $*" >&2; exit 1; }

for page in graphitorium-cli.1 graphitorium.1; do
    warnings=$(groff -man -ww -z "$package/$page" 2>&1 || true)
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$package/graphitorium-cli.1" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || fail "graphitorium-cli.1 has no $section section"
done
for command in filter draw styles resources; do
    grep -q "^   $command\$" <<<"$text" || fail "graphitorium-cli.1 has no part for $command"
    # Every option of the command's --help is in the manual.
    for option in $("$cli" "$command" --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+'); do
        grep -qF -- "$option" <<<"$text" || fail "graphitorium-cli.1 does not name $command's $option"
    done
done
program=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$package/graphitorium.1" 2>/dev/null | col -b)
grep -q "@OPENED_TYPES@" "$package/graphitorium.1" && fail "graphitorium.1 still holds its template's token"
for extension in .jpg .png .tif .webp .bmp; do
    grep -qF -- "$extension" <<<"$program" || fail "graphitorium.1 does not list $extension"
done

zsh -n "$package/_graphitorium-cli" || fail "the zsh completion does not parse"
fish --no-execute "$package/graphitorium-cli.fish" || fail "the fish completion does not parse"
completions=$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete_words() {
        COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
        _graphitorium_cli graphitorium-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        echo "$*: ${COMPREPLY[*]}"
    }
    cd "$(mktemp -d)"
    complete_words graphitorium-cli dr
    complete_words graphitorium-cli draw --rep
    complete_words graphitorium-cli --threads 2 draw --format ""
    complete_words graphitorium-cli draw -o out --style pai
    complete_words graphitorium-cli filter in.jpg out.jpg light
' _ "$package/graphitorium-cli.bash")
for expected in "graphitorium-cli dr: draw" "draw --rep: --report" "--format : jpg jpeg png tif tiff webp bmp" \
                "--style pai: painting1 painting2 painting3" "out.jpg light: lighten:"; do
    grep -qF -- "$expected" <<<"$completions" || fail "bash completes wrongly: wanted \"$expected\" in:
$completions"
done
echo "manuals_test: the manual pages and completions are whole"
