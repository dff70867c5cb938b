#!/usr/bin/env bash
# The shell completions of deskslim and deskslim-widen, run in the shells
# themselves: bash through bash-completion with the words of a command line,
# fish with its own completion query, zsh read for its syntax and its
# #compdef line.
#   check.sh BASH_FILE ZSH_FILE FISH_FILE
set -euo pipefail
. "$(dirname "$0")/../../scripts/sandbox.sh" # fish keeps its variables in the home
bash_file=$1
zsh_file=$2
fish_file=$3
. "$(dirname "$0")/../lib.sh"

# bash_complete WORD...: what bash offers for the last word of deskslim WORD...
bash_complete() {
    bash -c '
        . /usr/share/bash-completion/bash_completion
        . "$0"
        COMP_WORDS=(deskslim "$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        _deskslim deskslim "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null
        echo "${COMPREPLY[*]}"' "$bash_file" "$@"
}

test_bash_completes_both_forms() {
    local cases=(
        "/re|/RESTORE"
        "/r|/RESTORE /R"
        "/s|/SIZE: /S:"
        "/Si|/SIZE:"
        "-to|-toggle"
        "-SI|-size:"
        "--v|--verbose --version"
        "--s|--size="
        "--RE|--restore"
        "/v|/V"
        "/lang:/e|/ENG"
        "/x|"
    )
    local case word want ok=0
    for case in "${cases[@]}"; do
        word=${case%%|*}
        want=${case#*|}
        check "bash completion of $word" "$want" "$(bash_complete /T "$word")" || ok=1
    done
    check "bash completion of deskslim-widen --" "--help --version" "$(bash -c '
        . /usr/share/bash-completion/bash_completion; . "$0"
        COMP_WORDS=(deskslim-widen --); COMP_CWORD=1; _deskslim_widen deskslim-widen -- deskslim-widen
        echo "${COMPREPLY[*]}"' "$bash_file")" || ok=1
    return $ok
}

# fish_complete LINE: the candidates fish offers for the line, without their
# descriptions.
fish_complete() {
    fish --no-config -c "source $fish_file; complete -C '$1'" | cut -f1 | sort | tr '\n' ' '
}

test_fish_completes_both_forms() {
    fish -n "$fish_file" || return 1
    check "fish completion of /RE" "/RESTORE " "$(fish_complete 'deskslim /RE')" &&
        check "fish completion of -tog" "-toggle " "$(fish_complete 'deskslim -tog')" &&
        check "fish completion of --ver" "--verbose --version " "$(fish_complete 'deskslim --ver')" &&
        check "fish completion of deskslim-widen --v" "--version " "$(fish_complete 'deskslim-widen --v')"
}

test_zsh_file_reads() {
    zsh -n "$zsh_file" &&
        check "zsh #compdef line" "#compdef deskslim deskslim-widen" "$(head -n1 "$zsh_file")"
}

run_tests "" test_bash_completes_both_forms test_fish_completes_both_forms test_zsh_file_reads
finish
