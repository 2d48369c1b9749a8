// make_manuals DIR PROGRAM_PAGE_TEMPLATE: writes into DIR what the package installs beside the tools,
// made from graphitorium-cli's help pages at build time: graphitorium-cli.1, graphitorium.1 (from its
// template), and the completions graphitorium-cli.bash, _graphitorium-cli (zsh) and
// graphitorium-cli.fish.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/cli_manual.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_manuals DIR PROGRAM_PAGE_TEMPLATE\n";
        return 2;
    }
    const std::string folder = argv[1];
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "make_manuals: cannot read " << argv[2] << '\n';
        return 1;
    }
    const std::string pageTemplate{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"graphitorium-cli.1", gr::cli::toolManualPage()},
        {"graphitorium.1", gr::cli::programManualPage(pageTemplate)},
        {"graphitorium-cli.bash", gr::cli::bashCompletion()},
        {"_graphitorium-cli", gr::cli::zshCompletion()},
        {"graphitorium-cli.fish", gr::cli::fishCompletion()},
    };
    for (const auto& file : files) {
        const std::string path = folder + "/" + file.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
        out.close();
        if (!out) {
            std::cerr << "make_manuals: cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
