# bash completion for kuvo-cli. The commands, their options and the values
# an option takes are read from kuvo-cli's own help texts, so a new command
# or option completes as soon as its help names it.

# The help texts that describe COMMAND: its line in the general help and
# its own help.
_kuvo_cli_texts() {
    local cli=$1 command=$2
    "$cli" --help 2>/dev/null | awk -v c="$command" '$1 == c'
    "$cli" "$command" --help 2>/dev/null
}

_kuvo_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local cli=${COMP_WORDS[0]}
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 1 ]; then
        local commands
        commands=$("$cli" --help 2>/dev/null |
            awk '/^commands:/ {listing = 1; next} /^$/ {listing = 0} listing && /^  [a-z]/ {print $1}')
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local texts
    texts=$(_kuvo_cli_texts "$cli" "${COMP_WORDS[1]}")
    if [[ $prev == -* ]]; then
        # "--quality low|medium|high": the value is one of those words.
        local values
        values=$(grep -oE -- "(^|[ [])$prev [a-z0-9]+(\|[a-z0-9]+)+" <<<"$texts" | head -n 1 |
            sed 's/.* //' | tr '|' ' ')
        if [ -n "$values" ]; then
            COMPREPLY=($(compgen -W "$values" -- "$cur"))
            return
        fi
        # "--output-dir DIR": a folder; "--output FILE", "-o OUT.jpg": a file;
        # any other upper-case word: a value the user types (a number, a size).
        local takes
        takes=$(grep -oE -- "(^|[ [])$prev [A-Z][A-Za-z.]*" <<<"$texts" | head -n 1 | sed 's/.* //')
        case $takes in
            DIR) compopt -o dirnames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); return ;;
            FILE|OUT*|IN*) ;;
            ?*) return ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        local options
        options=$(grep -oE -- "(^|[ [])--?[a-z][a-z-]*" <<<"$texts" | tr -d ' [' | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _kuvo_cli kuvo-cli
