#!/usr/bin/env python3
"""Writes the manual page ruxelab(1) and the bash completion of the program
from what the built program itself prints: `ruxelab --help` lists the
commands, and each command's help (`ruxelab help COMMAND`, else
`ruxelab COMMAND --help`) gives its usage, text and options. A command added
to the program is then covered without touching this script.

Usage: cli_manual.py PROGRAM VERSION CONFIG_DIR MAN_PAGE COMPLETION
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
# The values an option takes: "--mode fax|email|device" in a sentence, or an
# item of a list of values ("  --mode fax     every address ...").
OPTION_CHOICES = re.compile(r"(?<![\w-])(--[A-Za-z][\w-]*)[ =]([a-z][\w-]*(?:\|[a-z][\w-]*)+)")
OPTION_ITEM = re.compile(r"^\s{2,}(--[A-Za-z][\w-]*) ([a-z][\w-]*)\s{2,}", re.MULTILINE)


def run(program, *args):
    result = subprocess.run([program, *args], capture_output=True, text=True,
                            env=dict(os.environ, LC_ALL="C"), check=False)
    return result.returncode, result.stdout


def commands_of(top_help):
    """The commands of the program's help: (words, summary) in its order."""
    commands = []
    in_list = False
    for line in top_help.splitlines():
        if re.match(r"^commands:\s*$", line, re.IGNORECASE):
            in_list = True
            continue
        if in_list:
            if not line.strip():
                break
            m = re.match(r"^\s+(\S+(?: \S+)*?)(?:\s{2,}(.*))?$", line)
            if m:
                commands.append((m.group(1).split(), (m.group(2) or "").strip()))
    return commands


def command_help(program, words):
    rc, text = run(program, "help", *words)
    if rc != 0 or not text.strip():
        rc, text = run(program, *words, "--help")
    if rc != 0:
        raise SystemExit(f"cli_manual: no help for '{' '.join(words)}'")
    return text


def paragraphs(text):
    return [p for p in re.split(r"\n\s*\n", text.strip("\n")) if p.strip()]


def usage_lines(paragraph):
    """The usage lines of a paragraph that starts with "usage:"."""
    lines = paragraph.splitlines()
    if not lines or not lines[0].lower().startswith("usage:"):
        return None
    return [re.sub(r"^\s*(usage:)?\s*", "", line, flags=re.IGNORECASE) for line in lines]


def options_in(text):
    return sorted(set(OPTION.findall(text)))


def option_values(text):
    values = {}
    for option, choices in OPTION_CHOICES.findall(text) + OPTION_ITEM.findall(text):
        values.setdefault(option, set()).update(choices.split("|"))
    return values


# ---- roff -------------------------------------------------------------------

def roff_text(text):
    text = text.replace("\\", "\\e")
    text = OPTION.sub(lambda m: m.group(1).replace("-", "\\-"), text)
    return text


def roff_lines(lines):
    """Lines of text, none starting with a control character."""
    return "\n".join("\\&" + line if line[:1] in ".'" else line for line in lines)


def roff_block(paragraph):
    """A paragraph of help text: plain lines are filled, lines indented and
    starting with an option become tagged items."""
    out = []
    text = []
    item = None
    for line in paragraph.splitlines():
        m = re.match(r"^\s{2,}(-\S*(?: \S+)*?)\s{2,}(.*)$", line)
        if m:
            if text:
                out.append(roff_lines([roff_text(" ".join(text))]))
                text = []
            item = [m.group(1), m.group(2)]
            out.append(None)
            out[-1] = item
        elif item is not None and re.match(r"^\s{4,}\S", line):
            item[1] += " " + line.strip()
        else:
            item = None
            text.append(line.strip())
    if text:
        out.append(roff_lines([roff_text(" ".join(text))]))
    rendered = []
    for part in out:
        if isinstance(part, list):
            rendered.append(".TP\n.B " + roff_text(part[0]) + "\n" +
                            roff_lines([roff_text(part[1])]))
        else:
            rendered.append(".PP\n" + part)
    return "\n".join(rendered)


def roff_usage(lines):
    """Usage lines, typed as they stand: every hyphen is a minus sign."""
    typed = [line.replace("\\", "\\e").replace("-", "\\-") for line in lines]
    return ".nf\n" + roff_lines(typed) + "\n.fi"


def manual(version, config_dir, top_help, commands):
    parts = paragraphs(top_help)
    synopsis = usage_lines(parts[0]) if parts else None
    rest = parts[1:] if synopsis else parts
    description = []
    after = []
    seen_commands = False
    for p in rest:
        if re.match(r"^commands:", p, re.IGNORECASE):
            seen_commands = True
        elif seen_commands:
            after.append(p)
        else:
            description.append(p)
    summary = description[0].splitlines()[0] if description else "the ruxelab program"
    summary = summary[:1].lower() + summary[1:]
    summary = re.sub(r"\.$", "", summary.split(". ")[0])

    out = [f'.TH RUXELAB 1 "" "ruxelab {version}" "User Commands"',
           ".SH NAME", "ruxelab \\- " + roff_text(summary)]
    if synopsis:
        out += [".SH SYNOPSIS", roff_usage(synopsis)]
    out.append(".SH DESCRIPTION")
    out += [roff_block(p) for p in description]
    out.append(".SH COMMANDS")
    for words, text in commands:
        # A command is typed as it stands: its hyphens are minus signs.
        out.append('.SS "' + roff_text(" ".join(words)).replace("-", "\\-") + '"')
        for p in paragraphs(text):
            usage = usage_lines(p)
            out.append(roff_usage(usage) if usage else roff_block(p))
    exits = [p for p in after if p.lower().startswith("exit")]
    others = [p for p in after if p not in exits]
    if others:
        out.append(".SH OPTIONS")
        out += [roff_block(p) for p in others]
    if exits:
        out.append(".SH EXIT STATUS")
        out += [roff_block(re.sub(r"^exit codes?:\s*", "", p, flags=re.IGNORECASE))
                for p in exits]
    out += [".SH FILES", ".TP", ".B " + roff_text(config_dir + "/wabpath.cfg"),
            "the address-book provider setting (see \\fBruxelab settings show\\fR)"]
    return "\n".join(out) + "\n"


# ---- bash completion ----------------------------------------------------------

def shell_words(words):
    return " ".join(sorted(words))


def completion(top_help, commands, has_help_command):
    firsts = []
    subs = {}
    for words, _ in commands:
        if words[0] not in firsts:
            firsts.append(words[0])
        if len(words) > 1:
            subs.setdefault(words[0], []).append(words[1])
    if has_help_command:
        firsts.append("help")
    global_options = [o for o in options_in(top_help)]
    values = option_values(top_help)
    command_cases = []
    for words, text in commands:
        opts = set(options_in(text)) | {"--help"}
        for option, choices in option_values(text).items():
            values.setdefault(option, set()).update(choices)
        command_cases.append(f'        "{" ".join(words)}") opts="{shell_words(opts)}" ;;')
    sub_cases = [f'        {first}) subs="{shell_words(s)}" ;;' for first, s in subs.items()]
    value_cases = [f'        {option}) values="{shell_words(v)}" ;;'
                   for option, v in sorted(values.items())]
    taking_argument = sorted(set(re.findall(r"(--[\w-]+) [A-Z][A-Z_]*\b", top_help)))
    file_cases = "\n".join(f'        {o}) compopt -o filenames 2>/dev/null; '
                           'COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;'
                           for o in taking_argument) or "        '') ;;"
    return f"""# bash completion for ruxelab, written at build time from its own help.
_ruxelab() {{
    local cur=${{COMP_WORDS[COMP_CWORD]}} prev=${{COMP_WORDS[COMP_CWORD - 1]}}
    local words=() i w skip=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${{COMP_WORDS[i]}}
        if [ $skip -eq 1 ]; then skip=0; continue; fi
        case "$w" in
{chr(10).join(f"            {o}) skip=1 ;;" for o in taking_argument) or "            '') ;;"}
            -*) ;;
            *) words+=("$w") ;;
        esac
    done
    COMPREPLY=()
    local values=""
    case "$prev" in
{chr(10).join(value_cases) or "        '') ;;"}
    esac
    if [ -n "$values" ]; then
        COMPREPLY=($(compgen -W "$values" -- "$cur"))
        return 0
    fi
    case "$prev" in
{file_cases}
    esac
    local first=${{words[0]:-}}
    if [ "$first" = help ]; then
        words=("${{words[@]:1}}")
        first=${{words[0]:-}}
        if [ ${{#words[@]}} -eq 0 ]; then
            COMPREPLY=($(compgen -W "{shell_words(w for w in firsts if w != "help")}" -- "$cur"))
            return 0
        fi
    fi
    if [ ${{#words[@]}} -eq 0 ]; then
        if [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "{shell_words(global_options)}" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "{shell_words(firsts)}" -- "$cur"))
        fi
        return 0
    fi
    local subs="" command=$first
    case "$first" in
{chr(10).join(sub_cases) or "        '') ;;"}
    esac
    if [ -n "$subs" ]; then
        if [ ${{#words[@]}} -eq 1 ]; then
            COMPREPLY=($(compgen -W "$subs" -- "$cur"))
            return 0
        fi
        command="$first ${{words[1]}}"
    fi
    local opts=""
    case "$command" in
{chr(10).join(command_cases)}
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
    return 0
}}
complete -F _ruxelab ruxelab
"""


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    program, version, config_dir, man_path, completion_path = sys.argv[1:]
    rc, top_help = run(program, "--help")
    if rc != 0 or not top_help.strip():
        raise SystemExit("cli_manual: the program gives no help")
    commands = commands_of(top_help)
    if not commands:
        raise SystemExit("cli_manual: the help lists no commands")
    helps = [(words, command_help(program, words)) for words, _ in commands]
    has_help_command = run(program, "help", *commands[0][0])[0] == 0
    with open(man_path, "w", encoding="utf-8") as f:
        f.write(manual(version, config_dir, top_help, helps))
    with open(completion_path, "w", encoding="utf-8") as f:
        f.write(completion(top_help, helps, has_help_command))


if __name__ == "__main__":
    main()
