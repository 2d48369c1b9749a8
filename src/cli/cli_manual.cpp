/*
 * Builds the manual pages in roff and the bash, zsh and fish completion scripts, each as one
 * string for the caller to store. toolManualPage takes the pages of programHelp() and commands()
 * and turns their blocks into roff through roffBlocks and roffEntries. The completions flatten the
 * same pages into Option lists with optionsOf, then write them in each shell's own syntax and
 * quoting. programManualPage stands apart: it fills a token in a given template. No state is
 * shared; each call asks for the pages anew.
 */
#include "cli/cli_manual.h"

#include <set>
#include <sstream>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_help.h"
#include "engine/codecs/picture_file.h"
#include "graphitorium/version.h"

namespace gr::cli {
namespace {

using help::Block;
using help::Entry;
using help::Page;
using help::Value;

// ---------------------------------------------------------------------------------------------------
// roff

std::string roff(const std::string& text) {
    // A bare backslash would start a roff escape, and a bare "-" may be set as a hyphen that
    // cannot be pasted into a shell, so "-o" becomes "\-o". Only the first character of the text
    // is guarded against being a control character, so text with line breaks must be passed line
    // by line.
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // A line may not start with a control character.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

// Option names bold, what they take italic: "-o, --output OUTPUT".
std::string roffTerm(const std::string& term) {
    std::istringstream words(term);
    std::string out;
    for (std::string word; words >> word;) {
        // Brackets and a closing comma stay plain around the word.
        std::string head;
        std::string tail;
        // The size test leaves at least one character, so front() and back() stay valid and a lone
        // "[" is kept as the word.
        while (word.size() > 1 && word.front() == '[') {
            head += '[';
            word.erase(0, 1);
        }
        // The tail is filled from its front because the word is eaten from its back: "OUTPUT],"
        // gives up "," and then "]", and the tail reads "],".
        while (word.size() > 1 && (word.back() == ',' || word.back() == ']')) {
            tail.insert(0, 1, word.back());
            word.pop_back();
        }
        if (!out.empty()) out += ' ';
        out += head;
        const bool option = word.front() == '-';
        // A capital anywhere marks a placeholder: "INPUT..." turns italic, "or" stays plain.
        // Options are tested first, so one with capitals in it is still bold.
        const bool placeholder =
            !option && word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
        if (option) {
            out += "\\fB" + roff(word) + "\\fR" + tail;
        } else if (placeholder) {
            out += "\\fI" + roff(word) + "\\fR" + tail;
        } else {
            out += roff(word) + tail;
        }
    }
    return out;
}

// .TP takes the next line as the term and what follows as its indented text, so a term must stay
// on one line; roffTerm sees to that by joining its words with blanks.
void roffEntries(std::string& out, const std::vector<Entry>& list) {
    for (const Entry& entry : list) {
        out += ".TP\n" + roffTerm(entry.term) + "\n";
        if (!entry.text.empty()) out += roff(entry.text) + "\n";
        if (!entry.inner.empty()) {
            // .RS moves the inner list in under its entry, and .RE must close it or all that
            // follows would stay indented. Only one level is written: an inner entry's own inner
            // list is not looked at.
            out += ".RS\n";
            for (const Entry& inner : entry.inner) {
                out += ".TP\n" + roffTerm(inner.term) + "\n";
                if (!inner.text.empty()) out += roff(inner.text) + "\n";
            }
            out += ".RE\n";
        }
    }
}

void roffBlocks(std::string& out, const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        switch (block.kind) {
            case Block::Kind::Paragraph:
                out += ".PP\n" + roff(block.text) + "\n";
                break;
            case Block::Kind::Heading:
                out += ".PP\n.B " + roff(block.text) + "\n";
                break;
            case Block::Kind::Entries:
                roffEntries(out, block.entries);
                break;
            case Block::Kind::Verbatim: {
                // Between .nf and .fi roff keeps the line breaks. Each line goes through roff by
                // itself, so a "." at the start of a later line is guarded too.
                out += ".PP\n.nf\n";
                std::istringstream lines(block.text);
                for (std::string line; std::getline(lines, line);)
                    out += roff(line) + "\n";
                out += ".fi\n";
                break;
            }
        }
    }
}

// The program and the command bold, then the arguments.
std::string roffUsage(const std::string& usage) {
    // A usage that starts with a small letter starts with a command: "draw [OPTION]... INPUT"
    // gives "draw" in bold beside the program's name and the rest to roffTerm. One that starts
    // with "[" or "-" is all arguments. A command alone leaves the arguments empty, and their line
    // is left out. The closing .br puts the next form on a line of its own.
    std::string arguments = usage;
    std::string command;
    if (!usage.empty() && usage.front() >= 'a' && usage.front() <= 'z') {
        command = usage.substr(0, usage.find(' '));
        arguments = usage.size() > command.size() ? usage.substr(command.size() + 1) : "";
    }
    std::string out = ".B " + roff(std::string(kProgramName) + (command.empty() ? "" : " " + command)) + "\n";
    if (!arguments.empty()) out += roffTerm(arguments) + "\n";
    return out + ".br\n";
}

// ---------------------------------------------------------------------------------------------------
// Completions

struct Option {
    // Names with their dashes, at least one: optionsOf skips entries that have none, and the zsh
    // specs rely on it when they take front().
    std::vector<std::string> names;
    Value value = Value::None;
    // Empty for a Word means that any word will do; the scripts then take a value but propose
    // nothing.
    std::vector<std::string> choices;
    std::string text;
};

// Entries whose term holds no option name, such as operations, are passed over. Inner entries are
// not searched, so a name found only there is not completed.
std::vector<Option> optionsOf(const Page& page) {
    std::vector<Option> options;
    for (const Block& block : page.blocks) {
        for (const Entry& entry : block.entries) {
            std::vector<std::string> names = help::optionNames(entry.term);
            if (names.empty()) continue;
            options.push_back({std::move(names), entry.value, entry.choices, entry.text});
        }
    }
    return options;
}

// Blanks alone tell the words apart, so a word that held one would reach the shells as two.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::vector<std::string> allNames(const std::vector<Option>& options) {
    std::vector<std::string> names;
    for (const Option& option : options)
        names.insert(names.end(), option.names.begin(), option.names.end());
    return names;
}

// The first clause of an option's text, short enough for a completion menu.
std::string shortText(const std::string& text) {
    std::string out = text.substr(0, text.find_first_of(";("));
    // The last blank at or before index 57 is the cut, so at most 57 bytes and the three dots
    // remain, 60 together. Cutting at a blank also keeps a UTF-8 character whole.
    if (out.size() > 60) out = out.substr(0, out.rfind(' ', 57)) + "...";
    while (!out.empty() && (out.back() == ' ' || out.back() == ',' || out.back() == ':'))
        out.pop_back();
    return out;
}

// Inside single quotes bash and zsh have no escape for the quote itself, so it closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'. fish reads these pieces the
// same way.
std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The commands' pages, the program's own options among each command's.
std::vector<Page> commandPages() {
    std::vector<Page> pages;
    for (const Command& command : commands())
        pages.push_back(command.help());
    return pages;
}

}  // namespace

std::string toolManualPage() {
    const Page program = programHelp();
    const std::vector<Page> pages = commandPages();
    std::string out;
    out += ".\\\" Made by make_manuals from graphitorium-cli's help pages: edit those, not this.\n";
    out += ".TH GRAPHITORIUM\\-CLI 1 \"\" \"Graphitorium " GR_VERSION "\" \"User Commands\"\n";
    out += ".SH NAME\ngraphitorium\\-cli \\- " + roff(program.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (const std::string& usage : program.usage)
        out += roffUsage(usage);
    for (const Page& page : pages) {
        for (const std::string& usage : page.usage)
            out += roffUsage(usage);
    }
    out += ".SH DESCRIPTION\n";
    std::vector<Block> description;
    std::vector<Block> options;
    // Set by the latest heading, so the order of the program's blocks decides where each one goes.
    bool inOptions = false;
    for (const Block& block : program.blocks) {
        // The program's page lists its commands and options under headings; here they have sections.
        if (block.kind == Block::Kind::Heading) {
            // rfind at position 0 tests for a prefix: a heading that begins with "Options" starts
            // the option part and any other ends it. The headings themselves are dropped.
            inOptions = block.text.rfind("Options", 0) == 0;
            continue;
        }
        // Entries outside the option part are left out, as the commands get their own section from
        // their pages below. Other blocks go to the description, even those under an options
        // heading.
        if (block.kind == Block::Kind::Entries && !inOptions) continue;
        (inOptions && block.kind == Block::Kind::Entries ? options : description).push_back(block);
    }
    roffBlocks(out, description);
    out += ".SH OPTIONS\nThese options go before the command or anywhere among its own options.\n";
    roffBlocks(out, options);
    out += ".SH COMMANDS\n";
    for (const Page& page : pages) {
        // The full stop is added here, so a summary must be written without one; the NAME section
        // and the completions use it bare.
        out += ".SS " + roff(page.name) + "\n" + roff(page.summary) + ".\n.PP\n";
        for (const std::string& usage : page.usage)
            out += roffUsage(usage);
        roffBlocks(out, page.blocks);
    }
    out += ".SH EXIT STATUS\n" + roff(program.exitStatus) + "\n";
    for (const Page& page : pages) {
        if (!page.exitStatus.empty())
            out += ".TP\n.B " + roff(page.name) + "\n" + roff(page.exitStatus) + "\n";
    }
    // This text and the sections written out below are roff already. Passing them through roff()
    // would turn their backslashes into printed ones.
    out +=
        ".SH ENVIRONMENT\n"
        "graphitorium\\-cli reads no variable of its own.\n"
        ".TP\n.B FONTCONFIG_FILE\\fR, \\fBFONTCONFIG_PATH\n"
        "where the fonts of \\fB\\-\\-text\\fR and \\fB\\-\\-font\\fR are looked up (fontconfig's).\n";
    out +=
        ".SH FILES\n"
        ".TP\n.I /usr/lib/graphitorium/modules/libgraphitorium\\-text.so\n"
        "the text module, loaded only for a drawing with \\fB\\-\\-text\\fR (from the folder of the tool "
        "itself first).\n"
        ".TP\n.I /proc/self/cgroup\\fR, \\fI/sys/fs/cgroup\\fR, \\fI/proc/meminfo\n"
        "the processors and memory the process is given, which the defaults of \\fB\\-\\-threads\\fR and "
        "\\fB\\-\\-jobs\\fR follow: its CPU affinity, the control group's CPU quota and memory limit, "
        "MemAvailable.\n"
        ".TP\n.I /usr/share/doc/graphitorium/SCALING.md\n"
        "drawing a million photos over many cores and machines: GNU parallel, over ssh, and a Kubernetes "
        "Indexed Job.\n";
    out += ".SH EXAMPLES\n";
    for (const Page& page : pages) {
        for (const std::string& example : page.examples)
            out += ".PP\n.nf\n" + roff(std::string(kProgramName) + " " + example) + "\n.fi\n";
    }
    // \(aq is a straight apostrophe; a plain one may be set as a curly quote, and the command
    // could then not be pasted into a shell.
    out +=
        ".PP\nEvery photo of a folder, its sub-folders too, drawn on the processors of this machine:\n"
        ".PP\n.nf\n"
        "find photos \\-type f \\-name \\(aq*.jpg\\(aq \\-print0 |\n"
        "    graphitorium\\-cli draw \\-\\-from0 \\- \\-o drawings \\-q \\-\\-report drawn.jsonl\n"
        ".fi\n";
    out += ".SH SEE ALSO\n.BR graphitorium (1),\n.BR parallel (1),\n.BR find (1)\n";
    out +=
        ".SH COPYRIGHT\nCopyright \\(co 2026 the Graphitorium authors.\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n";
    return out;
}

std::string programManualPage(const std::string& pageTemplate) {
    const std::string list = help::listText(readableExtensions(), " and ");
    std::string out = pageTemplate;
    const std::string token = "@OPENED_TYPES@";
    // The search goes on from the start of the inserted list, not behind it, so the list must not
    // contain the token or the loop would not end. A template without the token comes back
    // unchanged.
    for (std::size_t at = out.find(token); at != std::string::npos; at = out.find(token, at))
        out.replace(at, token.size(), roff(list));
    return out;
}

std::string bashCompletion() {
    const std::vector<Option> global = optionsOf(programHelp());
    // The script works in two steps: it walks the words before the cursor to find the command,
    // then looks at the previous word and the current one within that command's arm.
    std::string out =
        "# bash completion for graphitorium-cli, made by make_manuals from the tool's help pages.\n"
        "_graphitorium_cli() {\n"
        "    local cur prev words cword\n"
        "    _init_completion || return\n"
        "    local command= i\n"
        "    for ((i = 1; i < cword; i++)); do\n"
        "        case ${words[i]} in\n";
    // Global options that take a value need their own arm in the walk: the word after them would
    // otherwise be taken for the command.
    std::vector<std::string> valued;
    for (const Option& option : global) {
        if (option.value != Value::None)
            valued.insert(valued.end(), option.names.begin(), option.names.end());
    }
    // Without names the arm would be a bare ")", which is a syntax error in a bash case.
    if (!valued.empty()) {
        std::string pattern;
        for (const std::string& name : valued)
            pattern += (pattern.empty() ? "" : "|") + name;
        out += "            " + pattern + ") ((i++)) ;;\n";
    }
    // These arms must follow the one above, since bash takes the first that matches and -* matches
    // the options with a value too. The first word without a dash is the command and ends the
    // walk.
    out +=
        "            -*) ;;\n"
        "            *) command=${words[i]}; break ;;\n"
        "        esac\n"
        "    done\n"
        "    case $command in\n";
    std::vector<std::string> names;
    for (const Command& command : commands())
        names.emplace_back(command.name);
    for (const Page& page : commandPages()) {
        std::vector<Option> options = optionsOf(page);
        // The command's own options come first: when a name is in both lists, the first arm
        // decides how its value is completed.
        options.insert(options.end(), global.begin(), global.end());
        out += "    " + page.name + ")\n        case $prev in\n";
        for (const Option& option : options) {
            // An option without a value gets no arm, so the word after it is completed like any
            // other argument.
            if (option.value == Value::None) continue;
            std::string pattern;
            for (const std::string& name : option.names)
                pattern += (pattern.empty() ? "" : "|") + name;
            out += "        " + pattern + ")\n            ";
            if (option.value == Value::File) {
                out += "_filedir";
            } else if (option.value == Value::Directory) {
                out += "_filedir -d";
            } else if (!option.choices.empty()) {
                out += "COMPREPLY=($(compgen -W " + singleQuoted(joined(option.choices)) + " -- \"$cur\"))";
            } else {
                out += ":";
            }
            out += "\n            return ;;\n";
        }
        // Reached when the previous word awaits no value. A word that starts with a dash gets the
        // option names and returns before files are offered.
        out +=
            "        esac\n"
            "        if [[ $cur == -* ]]; then\n"
            "            COMPREPLY=($(compgen -W " +
            singleQuoted(joined(allNames(options))) +
            " -- \"$cur\"))\n"
            "            return\n"
            "        fi\n";
        // _filedir adds to COMPREPLY, so the words set before it stay and both are offered.
        if (!page.words.empty())
            out += "        COMPREPLY=($(compgen -W " + singleQuoted(joined(page.words)) + " -- \"$cur\"))\n";
        out += "        _filedir\n        ;;\n";
    }
    // The arm for no command yet, or one that is not known: the command names and the global
    // options.
    out +=
        "    *)\n"
        "        COMPREPLY=($(compgen -W " +
        singleQuoted(joined(names) + " " + joined(allNames(global))) +
        " -- \"$cur\"))\n"
        "        ;;\n"
        "    esac\n"
        "}\n"
        "complete -F _graphitorium_cli graphitorium-cli\n";
    return out;
}

std::string zshCompletion() {
    // Writes one _arguments spec. For "-o, --output" with a file it is '(-o
    // --output)'{-o,--output}'[text]:file:_files'. The braces stand outside the quotes so that zsh
    // expands them into a spec for each name, and the list in parentheses stops one name being
    // offered after the other.
    const auto spec = [](const Option& option) {
        std::string description = shortText(option.text);
        std::string escaped;
        for (const char c : description) {
            // Brackets, colons and backslashes are part of the spec's own syntax and need a
            // backslash in its text. A quote is a matter for the shell instead, as the whole spec
            // stands in single quotes.
            if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
            if (c == '\'') {
                escaped += "'\\''";
                continue;
            }
            escaped += c;
        }
        std::string action;
        if (option.value == Value::File) {
            action = ":file:_files";
        } else if (option.value == Value::Directory) {
            action = ":directory:_files -/";
        } else if (option.value == Value::Word) {
            action = ":value:";
            if (!option.choices.empty()) action += "(" + joined(option.choices) + ")";
        }
        std::string names;
        if (option.names.size() == 1) {
            names = option.names.front();
        } else {
            names = "(" + joined(option.names) + ")'{";
            for (std::size_t i = 0; i < option.names.size(); ++i)
                names += (i ? "," : "") + option.names[i];
            names += "}'";
        }
        return "'" + names + "[" + escaped + "]" + action + "'";
    };
    const std::vector<Option> global = optionsOf(programHelp());
    std::string out =
        "#compdef graphitorium-cli\n"
        "# zsh completion for graphitorium-cli, made by make_manuals from the tool's help pages.\n"
        "_graphitorium-cli() {\n"
        "    local context state state_descr line\n"
        "    typeset -A opt_args\n"
        "    local -a commands\n"
        "    commands=(\n";
    // _describe splits each item at the colon into the command and its description.
    for (const Command& command : commands())
        out += "        " + singleQuoted(std::string(command.name) + ":" + command.help().summary) + "\n";
    out += "    )\n    _arguments -C \\\n";
    for (const Option& option : global)
        out += "        " + spec(option) + " \\\n";
    // The second spec's double colon cuts $words down to the command and what follows it, which is
    // why the case below can test $words[1].
    out +=
        "        '1:command:->command' \\\n"
        "        '*::argument:->argument'\n"
        "    case $state in\n"
        "    command) _describe command commands ;;\n"
        "    argument)\n"
        "        case $words[1] in\n";
    for (const Page& page : commandPages()) {
        out += "        " + page.name + ")\n            _arguments \\\n";
        std::vector<Option> options = optionsOf(page);
        std::set<std::string> own;
        for (const Option& option : options)
            own.insert(option.names.begin(), option.names.end());
        for (const Option& option : global) {
            // Only the first name is compared: a global "-q, --quiet" is left out when the command
            // has a "-q" of its own, so that _arguments does not get two specs for it.
            if (!own.count(option.names.front())) options.push_back(option);
        }
        for (const Option& option : options)
            out += "                " + spec(option) + " \\\n";
        // The spec for the remaining arguments must come last: it carries no trailing backslash
        // and so ends the _arguments call.
        if (!page.words.empty()) {
            out += "                '*:argument:_alternative \"words:word:(" + joined(page.words) +
                   ")\" \"files:file:_files\"'\n";
        } else {
            out += "                '*:file:_files'\n";
        }
        out += "            ;;\n";
    }
    // zsh loads the file as the function's body on first use, so the closing call is what answers
    // that first completion.
    out += "        esac\n        ;;\n    esac\n}\n_graphitorium-cli \"$@\"\n";
    return out;
}

std::string fishCompletion() {
    const auto line = [](const std::string& condition, const Option& option) {
        std::string out = "complete -c graphitorium-cli";
        if (!condition.empty()) out += " -n " + singleQuoted(condition);
        for (const std::string& name : option.names) {
            // fish wants names without dashes: "--output" becomes "-l output" and "-o" becomes "-s
            // o". -s takes a single character, so a name with one dash must be one letter long.
            if (name.rfind("--", 0) == 0) {
                out += " -l " + name.substr(2);
            } else {
                out += " -s " + name.substr(1);
            }
        }
        // -r asks for a value and -F allows files in spite of the -f at the top of the script.
        // Files and folders are not told apart here. -x below asks for a value and keeps files
        // out.
        if (option.value == Value::File || option.value == Value::Directory) {
            out += " -r -F";
        } else if (option.value == Value::Word) {
            out += " -x";
            if (!option.choices.empty()) out += " -a " + singleQuoted(joined(option.choices));
        }
        return out + " -d " + singleQuoted(shortText(option.text)) + "\n";
    };
    // -f turns file names off for the whole tool; the lines with -F bring them back where they
    // belong, for option values and after a command.
    std::string out =
        "# fish completion for graphitorium-cli, made by make_manuals from the tool's help pages.\n"
        "complete -c graphitorium-cli -f\n";
    std::vector<std::string> names;
    for (const Command& command : commands())
        names.emplace_back(command.name);
    // The condition names all the commands, so they are proposed only until one of them has been
    // typed.
    for (const Command& command : commands()) {
        out += "complete -c graphitorium-cli -n " +
               singleQuoted("not __fish_seen_subcommand_from " + joined(names)) + " -a " +
               singleQuoted(std::string(command.name)) + " -d " + singleQuoted(command.help().summary) + "\n";
    }
    // Without a condition these hold before and after a command, so they are not repeated for each
    // command as in the bash and zsh scripts.
    for (const Option& option : optionsOf(programHelp()))
        out += line("", option);
    for (const Page& page : commandPages()) {
        const std::string condition = "__fish_seen_subcommand_from " + page.name;
        for (const Option& option : optionsOf(page))
            out += line(condition, option);
        if (!page.words.empty()) {
            out += "complete -c graphitorium-cli -n " + singleQuoted(condition) + " -a " +
                   singleQuoted(joined(page.words)) + "\n";
        }
        out += "complete -c graphitorium-cli -n " + singleQuoted(condition) + " -F\n";
    }
    return out;
}

}  // namespace gr::cli
