# bash completion for sendaro-convert                        -*- shell-script -*-
#
# The options, and which of them take a value, are read from the --help of the program being
# completed, so every option that version has is offered. Inputs complete to .shp files and
# .zip archives, the value of an option whose placeholder names a directory (-o DIR) to
# folders, that of --geometry to its two kinds.

# Prints one line per option name of the --help text: the name, then the placeholder of its
# value in capitals (DIR) when it takes one. Option lines are the ones that start, after blanks, with a
# dash; their option column ends at the first run of two blanks.
_sendaro_convert_options()
{
    local line word value
    local -a column names
    while IFS= read -r line; do
        line=${line#"${line%%[![:blank:]]*}"}
        [[ $line == -* ]] || continue
        line=${line%%"  "*}
        read -ra column <<<"${line//,/ }"
        names=()
        value=
        for word in "${column[@]}"; do
            if [[ $word == -* ]]; then
                [[ $word == *=* ]] && value=${word#*=}
                names+=("${word%%=*}")
            else
                value=$word
                break
            fi
        done
        for word in "${names[@]}"; do
            [[ $word == -- ]] || printf '%s %s\n' "$word" "${value^^}"
        done
    done < <(LC_ALL=C "$1" --help 2>/dev/null)
}

_sendaro_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    local name value
    local -a names=()
    local -A values=()
    while read -r name value; do
        names+=("$name")
        values[$name]=$value
    done < <(_sendaro_convert_options "$1")

    # The value of an option: "-o DIR", or "--output-dir=DIR" that -s split into prev and cur.
    if [[ $prev == -* && -n ${values[$prev]-} ]]; then
        # The full document is the default; --geometry chooses one of the other two.
        if [[ $prev == --geometry ]]; then
            COMPREPLY=($(compgen -W "native lines" -- "$cur"))
            return
        fi
        case ${values[$prev]} in
            *DIR*) _filedir -d ;;
            *FILE* | *PATH*) _filedir ;;
        esac
        return
    fi
    $split && return

    # What the words before this one say: whether options ended, how many paths were given
    # and whether an option that names a directory was.
    local i word ended=false to_dir=false
    local -i paths=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if $ended || [[ $word != -?* ]]; then
            paths+=1
        elif [[ $word == -- ]]; then
            ended=true
        elif [[ $word == *=* ]]; then
            [[ ${values[${word%%=*}]-} == *DIR* ]] && to_dir=true
        elif [[ -n ${values[$word]-} ]]; then
            [[ ${values[$word]} == *DIR* ]] && to_dir=true
            ((i++))
        fi
    done

    if ! $ended && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
        return
    fi
    # Without a folder for the documents, the path after the one input is the output document,
    # a plain one or a zipped one.
    if ! $to_dir && ((paths == 1)); then
        _filedir '@(kml|kmz)'
    else
        _filedir '@(shp|zip)'
    fi
} &&
    complete -F _sendaro_convert sendaro-convert

# ex: filetype=sh
