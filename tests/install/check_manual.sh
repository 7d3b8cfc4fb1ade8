#!/usr/bin/env bash
# Checks the manual page and the bash completion written from the program's
# help: the page renders without warnings and has every command the program
# lists; the completion offers the commands, their words and their options.
#
# Then writes both for a stand-in program that knows no "help COMMAND" and
# checks that each command's "COMMAND --help" is used instead.
#
# Usage: check_manual.sh PROGRAM MAN_PAGE COMPLETION GENERATOR
set -euo pipefail
program=$1
page=$2
completion=$3
generator=$4

fail() {
    echo "check_manual: $*" >&2
    exit 1
}

# ---- the manual page ----------------------------------------------------------
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot render $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
rendered=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
grep -q '^NAME' <<<"$rendered" || fail "the page has no NAME section"

# The commands as the program lists them: the indented lines after
# "commands:" up to the first empty line, names separated from their
# summary by two spaces.
mapfile -t commands < <("$program" --help |
    awk '/^commands:/ {on = 1; next} on && /^$/ {exit} on {sub(/^ +/, ""); sub(/  .*/, ""); print}')
[ ${#commands[@]} -ge 5 ] || fail "the program lists only ${#commands[@]} commands"
for command in "${commands[@]}"; do
    heading=".SS \"$(sed 's/-/\\-/g' <<<"$command")\""
    grep -qxF -- "$heading" "$page" || fail "no section for '$command' in the page"
done

# ---- the bash completion --------------------------------------------------------
# shellcheck disable=SC1090
source "$completion"
# The words completion offers for a command line whose last word is being typed.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _ruxelab
    printf '%s\n' "${COMPREPLY[@]}"
}
expect_offered() {
    local offered=$1
    shift
    local word
    for word in "$@"; do
        grep -qx -- "$word" <<<"$offered" || fail "not offered: '$word' among: $(echo $offered)"
    done
}

firsts=()
for command in "${commands[@]}"; do firsts+=("${command%% *}"); done
expect_offered "$(complete_line ruxelab '')" "${firsts[@]}"
expect_offered "$(complete_line ruxelab --settings-file s.ini '')" "${firsts[@]}"
expect_offered "$(complete_line ruxelab --)" --help --version
[ -z "$(complete_line ruxelab zz)" ] || fail "words offered for a prefix no command has"
for command in "${commands[@]}"; do
    read -r -a words <<<"$command"
    if [ ${#words[@]} -eq 2 ]; then
        expect_offered "$(complete_line ruxelab "${words[0]}" '')" "${words[1]}"
        expect_offered "$(complete_line ruxelab help "${words[0]}" '')" "${words[1]}"
    fi
    # Every option the command's help names is offered after the command.
    mapfile -t options < <("$program" "${words[@]}" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    expect_offered "$(complete_line ruxelab "${words[@]}" book.txt --)" "${options[@]}" --help
done
expect_offered "$(complete_line ruxelab send book.txt --mode '')" fax email device

# ---- a program with "COMMAND --help" alone ------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/stand-in" <<'PROGRAM'
#!/usr/bin/env bash
case "$*" in
"--help") printf 'usage: stand-in COMMAND\n\nDoes two things.\n\ncommands:\n  ping        answer\n  queue show  show the queue\n' ;;
"ping --help") printf 'usage: stand-in ping [--twice]\n\nanswer.\n' ;;
"queue show --help") printf 'usage: stand-in queue show [--order oldest|newest]\n\nshow the queue.\n' ;;
*) exit 2 ;;
esac
PROGRAM
chmod +x "$work/stand-in"
python3 "$generator" "$work/stand-in" 0.1.0 /etc/stand-in "$work/page.1" "$work/completion" ||
    fail "no page for a program without 'help COMMAND'"
grep -qxF '.SS "queue show"' "$work/page.1" || fail "the stand-in's 'queue show' has no section"
grep -qF 'stand\-in queue show [\-\-order oldest|newest]' "$work/page.1" ||
    fail "the stand-in's usage of 'queue show' is not in its page"
source "$work/completion"
expect_offered "$(complete_line ruxelab '')" ping queue
grep -qx help <<<"$(complete_line ruxelab '')" && fail "'help' offered to a program without it"
expect_offered "$(complete_line ruxelab ping --)" --twice
expect_offered "$(complete_line ruxelab queue show --order '')" oldest newest
echo "check_manual: the page has ${#commands[@]} commands; the completion offers them and their options"
