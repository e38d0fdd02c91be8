# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for palomir-cli: global options, commands, firmware targets, and file or
# folder names where a command expects one.

_palomir_cli_files()
{
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
}

_palomir_cli_dirs()
{
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$1"))
}

_palomir_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # bash splits --simulate=DIR at '='; readline completes only what follows it.
    if [[ $cur == = && $prev == --simulate ]]; then
        _palomir_cli_dirs ""
        return
    fi
    if ((COMP_CWORD > 1)) && [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --simulate ]]; then
        _palomir_cli_dirs "$cur"
        return
    fi

    # The command is the first word that is neither an option nor an option's argument.
    local i cmd= cmdpos=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --trace | --sim-faults | --labels) ((i++)) ;;
            =) ((i++)) ;;
            -*) ;;
            *)
                cmd=${COMP_WORDS[i]}
                cmdpos=$i
                break
                ;;
        esac
    done

    if [[ -z $cmd ]]; then
        case $prev in
            --trace | --labels)
                _palomir_cli_files "$cur"
                return
                ;;
            --sim-faults)
                compopt -o nospace 2>/dev/null
                COMPREPLY=($(compgen -W "fail@ timeout@ short-read@ unplug@" -- "$cur"))
                return
                ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--simulate --simulate= --trace --sim-faults --labels --quiet --help --version" -- "$cur"))
            [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace 2>/dev/null
        else
            COMPREPLY=($(compgen -W "devices read write firmware execute reset download upload verify find scan watch script doctor" -- "$cur"))
        fi
        return
    fi

    # Which argument of the command the cursor is on, from 1.
    local arg=$((COMP_CWORD - cmdpos))
    case $cmd in
        write)
            [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--16" -- "$cur"))
            ;;
        firmware)
            if ((arg == 1)); then
                COMPREPLY=($(compgen -W "flash ram" -- "$cur"))
            elif ((arg == 2)); then
                _palomir_cli_files "$cur"
            fi
            ;;
        download)
            ((arg == 3)) && _palomir_cli_files "$cur"
            ;;
        upload)
            # START [END|+LEN] FILE [--verify]: a file from the second argument on.
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--verify" -- "$cur"))
            elif ((arg == 2 || arg == 3)); then
                _palomir_cli_files "$cur"
            fi
            ;;
        verify)
            # START FILE [--all]
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--all" -- "$cur"))
            elif ((arg == 2)); then
                _palomir_cli_files "$cur"
            fi
            ;;
        find)
            # START (END|+LEN), then a pattern or its options; --type takes a TYPE.
            if [[ ${COMP_WORDS[COMP_CWORD - 1]} == --type ]]; then
                COMPREPLY=($(compgen -W "u8 i8 u16 i16 u32 i32 u16le i16le u32le i32le" -- "$cur"))
            elif [[ $cur == -* ]] && ((arg >= 3)); then
                COMPREPLY=($(compgen -W "--text --utf16 --value --type" -- "$cur"))
            fi
            ;;
        scan)
            # START (END|+LEN) TYPE, then the steps; --interval takes milliseconds.
            if ((arg == 3)); then
                COMPREPLY=($(compgen -W "u8 i8 u16 i16 u32 i32 u16le i16le u32le i32le" -- "$cur"))
            elif [[ ${COMP_WORDS[COMP_CWORD - 1]} == --interval ]]; then
                :
            elif [[ $cur == -* ]] && ((arg >= 4)); then
                COMPREPLY=($(compgen -W "--interval --aligned" -- "$cur"))
            elif ((arg >= 4)); then
                # The steps without a value (bash splits words at ':' and '=').
                COMPREPLY=($(compgen -W "any changed unchanged inc dec" -- "$cur"))
            fi
            ;;
        watch)
            # ENTRY..., then the options; --csv takes a file, --rate a number or max.
            case $prev in
                --csv) _palomir_cli_files "$cur" ;;
                --rate) COMPREPLY=($(compgen -W "max" -- "$cur")) ;;
                --duration | --samples) ;;
                *) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--rate --duration --samples --csv" -- "$cur")) ;;
            esac
            ;;
        script)
            ((arg == 1)) && _palomir_cli_files "$cur"
            ;;
    esac
    return 0
}

complete -F _palomir_cli palomir-cli
