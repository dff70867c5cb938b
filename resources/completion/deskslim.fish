# fish completion for deskslim and deskslim-widen.

# deskslim takes no files. Its options in their PM forms, with a dash and in
# their GNU forms;
# names match in any case, a size follows its colon.
complete -c deskslim -f
complete -c deskslim -a '/SIZE: /S: -size: -s: --size=' -d 'narrow to n pixels instead of 70'
complete -c deskslim -a '/RESTORE /R -restore -r --restore' -d 'widen back to the width of the monitor'
complete -c deskslim -a '/TOGGLE /T -toggle -t --toggle' -d 'narrow, or widen a window so narrowed back'
complete -c deskslim -a '/V -v --verbose' -d 'tell each step on standard error'
complete -c deskslim -a '/LANG:/JPN /L:/JP /L:/J -lang:/JPN' -d 'Japanese messages'
complete -c deskslim -a '/LANG:/ENG /ENG /EN /E /US /UK -lang:/ENG -eng' -d 'English messages'
complete -c deskslim -a '/B /BEEP /NT /NOTASKLIST -b -nt' -d 'accepted, no effect'
complete -c deskslim -a '/? -h --help' -d 'show the usage and exit'
complete -c deskslim -a '--version' -d 'show the version and exit'

complete -c deskslim-widen -f
complete -c deskslim-widen -l help -d 'show the usage and exit'
complete -c deskslim-widen -l version -d 'show the version and exit'
