# bash completion for deskslim and deskslim-widen.

# The options deskslim knows, PM forms first, then the same with a dash and
# the GNU forms; the names match in any case, so the word typed is compared
# without case.
_deskslim()
{
    local cur prev words cword
    _init_completion -n : || return
    local -a options
    if [[ $cur == -* ]]; then
        options=(-size: -s: -restore -r -toggle -t -v -lang:/JPN -lang:/ENG -l:/JP -l:/J
            -eng -en -e -us -uk -b -beep -nt -notasklist -h --size= --restore --toggle
            --verbose --help --version)
    else
        options=(/SIZE: /S: /RESTORE /R /TOGGLE /T /V /LANG:/JPN /LANG:/ENG /L:/JP /L:/J
            /ENG /EN /E /US /UK /B /BEEP /NT /NOTASKLIST '/?' --help --version)
    fi
    COMPREPLY=()
    local option
    for option in "${options[@]}"; do
        [[ ${option,,} == "${cur,,}"* ]] && COMPREPLY+=("$option")
    done
    # A size is typed straight after its colon or its equals sign.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *[:=] ]] && compopt -o nospace 2>/dev/null
    # Where a colon breaks words, readline replaces only what follows the
    # last one: the replies lose what comes before it, whatever its case.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local before=${cur%"${cur##*:}"} i
        for i in "${!COMPREPLY[@]}"; do
            COMPREPLY[i]=${COMPREPLY[i]:${#before}}
        done
    fi
}
complete -F _deskslim deskslim

_deskslim_widen()
{
    local cur prev words cword
    _init_completion || return
    COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
}
complete -F _deskslim_widen deskslim-widen
