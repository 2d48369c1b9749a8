#pragma once
// What the package installs beside the tool, made from the same help pages as its --help: the manual
// page of graphitorium-cli (every command in full, with EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES and
// SEE ALSO), the program's manual page (its hand-written text with the picture types filled in from
// the codecs), and the shell completions for bash, zsh and fish.

#include <string>

namespace gr::cli {

std::string toolManualPage();
// The program's page from its template, whose @OPENED_TYPES@ becomes the types it opens.
std::string programManualPage(const std::string& pageTemplate);

std::string bashCompletion();
std::string zshCompletion();
std::string fishCompletion();

}  // namespace gr::cli
