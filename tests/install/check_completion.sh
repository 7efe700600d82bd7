#!/usr/bin/env bash
# Completes command lines with the generated completion scripts as bash,
# zsh and fish would, in a folder of packages and other files.
# Usage: check_completion.sh COMPLETION_FOLDER   (the build's dist/completion)
set -u
scripts="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
export LC_ALL=C
fails=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mixed/sub" "$work/plain"
touch "$work/mixed/a.odp" "$work/mixed/B.PPTX" "$work/mixed/notes.txt" "$work/plain/notes.txt"

expect() {  # what-for wanted got
    if [[ "$3" != "$2" ]]; then
        echo "FAIL: $1: got '$3', want '$2'"
        fails=1
    fi
}

# --- bash, with bash-completion's helpers as an interactive shell has them.
if [[ ! -r /usr/share/bash-completion/bash_completion ]]; then
    echo "FAIL: bash-completion is missing: run scripts/setup.sh"
    exit 1
fi
source /usr/share/bash-completion/bash_completion
source "$scripts/bash/pelmark-cli"
source "$scripts/bash/pelmark" 2>/dev/null || true

# bash_complete FUNCTION WORD... : what FUNCTION offers for the last word.
bash_complete() {
    local function="$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd' '
}

cd "$work/mixed"
expect "bash: options" "--no-complete --no-media" "$(bash_complete _pelmark_cli pelmark-cli --no-)"
expect "bash: -j's long form" "--jobs" "$(bash_complete _pelmark_cli pelmark-cli --jo)"
expect "bash: packages and folders first" "B.PPTX a.odp sub" "$(bash_complete _pelmark_cli pelmark-cli '')"
expect "bash: after options" "B.PPTX a.odp sub" "$(bash_complete _pelmark_cli pelmark-cli -q -j 2 '')"
expect "bash: -o takes a folder" "sub" "$(bash_complete _pelmark_cli pelmark-cli -o '')"
expect "bash: --output= takes a folder" "sub" "$(bash_complete _pelmark_cli pelmark-cli --output=)"
expect "bash: --report takes any file" "B.PPTX a.odp notes.txt sub" \
    "$(bash_complete _pelmark_cli pelmark-cli --report '')"
expect "bash: -j takes a number" "1 16 2 4 8" \
    "$(bash_complete _pelmark_cli pelmark-cli -j '' | tr ' ' '\n' | grep -E '^(1|2|4|8|16)$' | sort -u | paste -sd' ')"
expect "bash: nothing after --help" "" "$(bash_complete _pelmark_cli pelmark-cli --help '')"
cd "$work/plain"
expect "bash: every file when no package or folder is there" "notes.txt" \
    "$(bash_complete _pelmark_cli pelmark-cli '')"
if declare -F _pelmark >/dev/null; then
    expect "bash: the window's options" "--help --version" "$(bash_complete _pelmark pelmark --)"
fi

# --- zsh: typed into an interactive zsh on a pseudo-terminal.
if command -v zsh >/dev/null; then
    for script in "$scripts"/zsh/_*; do
        zsh -n "$script" || { echo "FAIL: zsh cannot read $script"; fails=1; }
    done
    # zsh_expect WHAT-FOR LINE WANTED... -- UNWANTED...
    zsh_expect() {
        local what="$1" line="$2" shown word unwanted=0
        shift 2
        shown="$(timeout 30 zsh -f "$here/zsh_complete.zsh" "$scripts/zsh" "$line")"
        for word in "$@"; do
            if [[ $word == -- ]]; then unwanted=1; continue; fi
            if [[ $unwanted -eq 0 && $shown != *"$word"* ]]; then
                echo "FAIL: zsh: $what: '$word' not offered in: $shown"; fails=1
            elif [[ $unwanted -eq 1 && $shown == *"$word"* ]]; then
                echo "FAIL: zsh: $what: '$word' offered in: $shown"; fails=1
            fi
        done
    }
    cd "$work/mixed"
    zsh_expect "options" "pelmark-cli --no-" "--no-complete" "--no-media" -- "--keep-work"
    zsh_expect "packages and folders first" "pelmark-cli " "a.odp" "B.PPTX" "sub/" -- "notes.txt"
    zsh_expect "-o takes a folder" "pelmark-cli -o " "sub/" -- "a.odp"
    cd "$work/plain"
    zsh_expect "every file when no package or folder is there" "pelmark-cli " "notes.txt"
else
    echo "FAIL: zsh is missing: run scripts/setup.sh"
    fails=1
fi

# --- fish: completes for real without a terminal.
if command -v fish >/dev/null; then
    fish_complete() {  # COMMAND-LINE: the candidates, without descriptions
        fish --no-config -c "source '$scripts/fish/pelmark-cli.fish'; complete -C '$1'" |
            cut -f1 | sort | paste -sd' '
    }
    cd "$work/mixed"
    expect "fish: options" "--no-complete --no-media" "$(fish_complete 'pelmark-cli --no-')"
    expect "fish: -o takes a folder" "sub/" "$(fish_complete 'pelmark-cli -o ')"
    got="$(fish_complete 'pelmark-cli ')"
    [[ " $got " == *" a.odp "* && " $got " == *" B.PPTX "* ]] ||
        { echo "FAIL: fish: packages offered: got '$got'"; fails=1; }
    fish --no-config -c "source '$scripts/fish/pelmark-cli.fish'; complete -C 'pelmark-cli --rep'" |
        grep -q $'^--report\t' || { echo "FAIL: fish: --report with its description"; fails=1; }
else
    echo "FAIL: fish is missing: run scripts/setup.sh"
    fails=1
fi

[[ $fails -eq 0 ]] && echo "completion: every case passed"
exit $fails
