#pragma once
// Runs a program of ours as a separate process, the way a user's shell would, but with an argument
// vector (no shell between) and its output streams caught in files for the test to read.

#include <filesystem>
#include <string>
#include <vector>

namespace gr::test {

struct ProgramRun {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with the arguments; its standard output and error go to "stdout.txt" and "stderr.txt"
// in folder, and come back in the result. A program that cannot be started gives status -1 and says
// so in err.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder);

}  // namespace gr::test
