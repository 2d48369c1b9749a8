// graphitorium-cli draw as batch users drive it: folders and lists as inputs, a single photo into a new
// folder, --format, standard input and output through pipes, the JSON record, -q and -v, the rule for
// existing outputs in every command, the defaults on one allowed processor, and the terminal's
// progress line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"
#include "graphitorium/version.h"
#include "support/cli_test.h"
#include "support/test_pictures.h"

extern char** environ;

namespace gr {
namespace {

namespace fs = std::filesystem;
using test::fileText;

class CliBatch : public test::CliTest {
  protected:
    std::string photo(const std::string& name, int width = 40, int height = 30,
                      std::uint32_t seed = 1) const {
        fs::create_directories(fs::path(file(name)).parent_path());
        return writePicture(name, test::photoLikePicture(width, height, seed));
    }
    // The names under a folder, sub-folders' with their path, sorted.
    std::vector<std::string> tree(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A shell command line run in the test's folder: for pipes.
    Result shell(const std::string& script) const {
        return test::runProgram("/bin/sh", {"-c", "cd '" + folder().string() + "' && " + script}, folder());
    }
};

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// "drawings" with one photo is a folder, as with two: the glob that matched one file and xargs -n1 work.
TEST_F(CliBatch, AnOutputWithoutExtensionIsAFolderForOnePhotoAsForMany) {
    const std::string a = photo("a.png");
    const std::string b = photo("b.png", 30, 20, 2);
    struct Case {
        std::vector<std::string> inputs;
        std::string output;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{a}, "one", {"Graphitorium - a.png.jpg"}},
        {{a, b}, "two", {"Graphitorium - a.png.jpg", "Graphitorium - b.png.jpg"}},
        {{a}, "slash.d/", {"Graphitorium - a.png.jpg"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"draw"};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        arguments.insert(arguments.end(), {"-o", file(c.output), "--frame", "none"});
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << c.output << ": " << r.err;
        EXPECT_EQ(tree(file(c.output)), c.expected) << c.output;
    }
    // An extension that names no type drawings are written in is a mistake, not a folder.
    const Result gif = run({"draw", a, "-o", file("drawing.gif")});
    EXPECT_EQ(gif.status, 2);
    EXPECT_NE(gif.err.find("or end it with / for a directory"), std::string::npos) << gif.err;
    EXPECT_FALSE(fs::exists(file("drawing.gif")));
}

TEST_F(CliBatch, FormatSetsTheTypeOfTheDrawingsInAFolder) {
    const std::string input = photo("astronaut.png");
    struct Case {
        std::vector<std::string> options;
        std::string name;
        PictureFormat format;
    };
    const std::vector<Case> cases = {
        {{"--format", "png"}, "Graphitorium - astronaut.png", PictureFormat::Png},
        {{"--format", "tiff"}, "Graphitorium - astronaut.png.tif", PictureFormat::Tiff},
        {{"--format=webp"}, "Graphitorium - astronaut.png.webp", PictureFormat::Webp},
        {{"--format", "BMP"}, "Graphitorium - astronaut.png.bmp", PictureFormat::Bmp},
        {{"--format", "jpeg"}, "Graphitorium - astronaut.png.jpg", PictureFormat::Jpeg},
        {{}, "Graphitorium - astronaut.png.jpg", PictureFormat::Jpeg},
        // The naming rule's own extension is kept when it is of the type asked for.
        {{"--format", "png", "--output-name", "{stem}.png"}, "astronaut.png", PictureFormat::Png},
        {{"--output-name", "{stem}.png"}, "astronaut.png.jpg", PictureFormat::Jpeg},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string out = file("format" + std::to_string(i));
        std::vector<std::string> arguments = {"draw", input, "-o", out, "--frame", "none"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << i << ": " << r.err;
        ASSERT_EQ(tree(out), std::vector<std::string>{c.name}) << i;
        EXPECT_EQ(pictureFormatFromContent(readWholeFile(out + "/" + c.name)), c.format) << i;
    }
    // A single output file's own extension decides.
    ASSERT_EQ(run({"draw", input, "-o", file("one.png"), "--format", "tiff"}).status, 0);
    EXPECT_EQ(pictureFormatFromContent(readWholeFile(file("one.png"))), PictureFormat::Png);
    const Result wrong = run({"draw", input, "-o", file("g"), "--format", "gif"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--format \"gif\" is not a type drawings are written in (jpg, jpeg, png"),
              std::string::npos)
        << wrong.err;
}

// Through real pipes: the photo from standard input, the drawing to standard output in the type
// --format names, and progress (none here: standard error is no terminal) kept off standard output.
TEST_F(CliBatch, PhotosGoThroughStandardInputAndOutput) {
    const Bitmap source = test::photoLikePicture(45, 33, 7);
    writePictureFile(source, file("in.png"));
    DrawingSettings unframed;
    unframed.parameters.FrameOn = false;
    JobContext job;
    const Bitmap expected = drawPhoto(source, unframed, DrawingResources::builtin(), job).picture;
    const std::string cli = quoted(GR_CLI_PATH);
    Result r = shell("cat in.png | " + cli + " draw - -o - --frame none --format bmp | cat > out.bmp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::firstDifference(readPictureFile(file("out.bmp")), expected), "");
    r = shell(cli + " draw - -o - --frame none < in.png > out.jpg");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readWholeFile(file("out.jpg")), encodeJpeg(expected, 90));
    // Into a folder the photo of standard input is called stdin.
    r = shell(cli + " draw - -o drawings --frame none < in.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(file("drawings")), std::vector<std::string>{"Graphitorium - stdin.jpg"});
    // What is not a picture is named as standard input.
    r = shell("echo hello | " + cli + " draw - -o - > never.jpg");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("graphitorium-cli: standard input: "), std::string::npos) << r.err;
}

// A folder's pictures by name, hidden files and other files left out; -r its sub-folders too, the same
// tree made under OUTPUT; an output folder inside the input is not taken for photos when run again.
TEST_F(CliBatch, FoldersAreDrawnWithTheirTreeAndRunsAgainDrawNothing) {
    photo("in/b.png");
    photo("in/a.jpg", 30, 20, 2);
    photo("in/.hidden.png");
    photo("in/sub/c.png", 20, 20, 3);
    photo("in/sub/deeper/d.bmp", 20, 16, 4);
    std::ofstream(file("in/notes.txt")) << "not a photo";
    Result r = run({"draw", file("in"), "-o", file("flat"), "--frame", "none", "-v"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(file("flat")),
              (std::vector<std::string>{"Graphitorium - a.jpg", "Graphitorium - b.png.jpg"}));
    EXPECT_LT(r.err.find("a.jpg: drawn as"), r.err.find("b.png: drawn as")) << "in the order of their names";

    const std::vector<std::string> expected = {"Graphitorium - a.jpg", "Graphitorium - b.png.jpg",
                                               "sub/Graphitorium - c.png.jpg",
                                               "sub/deeper/Graphitorium - d.bmp.jpg"};
    r = run({"draw", file("in"), "-r", "-o", file("in/drawings"), "--frame", "none"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(file("in/drawings")), expected);
    r = run({"draw", file("in"), "--recursive", "-o", file("in/drawings"), "--frame", "none"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("graphitorium-cli: 0 drawn, 4 skipped (exists)\n"), std::string::npos) << r.err;
    EXPECT_EQ(tree(file("in/drawings")), expected);
}

TEST_F(CliBatch, ListsOfInputsFromFilesAndStandardInput) {
    const std::string a = photo("a.png");
    const std::string b = photo("b b.png", 30, 20, 2);
    std::ofstream(file("list.txt"), std::ios::binary) << a << "\r\n\n" << b << "\n";
    std::ofstream(file("list0"), std::ios::binary) << a << '\0' << b << '\0';
    const std::vector<std::string> both = {"Graphitorium - a.png.jpg", "Graphitorium - b b.png.jpg"};
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--from", file("list.txt")}, {"--from0", file("list0")}}) {
        const std::string out = file("out" + options[0]);
        std::vector<std::string> arguments = {"draw", "-o", out, "--frame", "none"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Result r = run(arguments);
        ASSERT_EQ(r.status, 0) << options[0] << ": " << r.err;
        EXPECT_EQ(tree(out), both) << options[0];
    }
    // A list of one is a folder's worth all the same, and "-" reads it from standard input.
    Result r = shell("printf '%s\\n' " + quoted(a) + " | " + quoted(GR_CLI_PATH) +
                     " draw --from - -o listed --frame none");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(file("listed")), std::vector<std::string>{"Graphitorium - a.png.jpg"});
    r = run({"draw", "--from", file("missing.txt"), "-o", file("never")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.txt: cannot open the file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file("never")));
    // An empty list is nothing to do.
    std::ofstream(file("empty.txt")) << "\n";
    EXPECT_EQ(run({"draw", "--from", file("empty.txt"), "-o", file("none")}).status, 0);
}

// One JSON object a line, in the photos' order, appended to by every run: what a pipeline reads to
// know which photos to retry.
TEST_F(CliBatch, TheReportHasAJsonLineForEveryPhoto) {
    const std::string good = photo("good.png");
    const std::string done = photo("done.png", 30, 20, 2);
    std::ofstream(file("broken.jpg")) << "not a picture";
    const std::string odd = file("caf\xE9.png");  // a Latin-1 name, no UTF-8
    writePictureFile(test::photoLikePicture(20, 20, 3), odd);
    fs::create_directories(file("out"));
    std::ofstream(file("out/Graphitorium - done.png.jpg")) << "mine";
    const std::vector<std::string> arguments = {"draw", good,       file("broken.jpg"), done,
                                                odd,    "-o",       file("out"),        "--jobs",
                                                "3",    "--report", file("r.jsonl")};
    Result r = run(arguments);
    EXPECT_EQ(r.status, 1);
    r = run(arguments);
    std::ifstream lines(file("r.jsonl"));
    std::vector<nlohmann::json> records;
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 8u) << "two runs of four photos";
    const char* statuses[] = {"drawn",   "failed", "skipped", "drawn",
                              "skipped", "failed", "skipped", "skipped"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& record = records[i];
        EXPECT_EQ(record["status"], statuses[i]);
        EXPECT_TRUE(record["seconds"].is_number());
        EXPECT_GE(record["seconds"].get<double>(), 0.0);
        EXPECT_TRUE(record["output"].get<std::string>().rfind(file("out") + "/Graphitorium - ", 0) == 0);
    }
    EXPECT_EQ(records[0]["input"], good);
    EXPECT_EQ(records[0]["reason"], "");
    EXPECT_EQ(records[1]["input"], file("broken.jpg"));
    EXPECT_NE(records[1]["reason"].get<std::string>().find("broken.jpg: the JPEG picture cannot be decoded"),
              std::string::npos);
    EXPECT_NE(records[2]["reason"].get<std::string>().find("exists; skipped"), std::string::npos);
    // A name that is no UTF-8 is shown with U+FFFD for its odd byte, and given exactly in hexadecimal.
    EXPECT_EQ(records[3]["input"], file("caf") + "\xEF\xBF\xBD.png");
    std::string bytes;
    const std::string hex = records[3]["input_hex"];
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(bytes, odd);
    EXPECT_FALSE(records[0].contains("input_hex"));
    EXPECT_TRUE(fs::exists(file("out/Graphitorium - caf\xE9.png.jpg")));
}

TEST_F(CliBatch, QuietSaysOnlyWhatWentWrongAndVerboseEveryPhoto) {
    const std::string a = photo("a.png");
    std::ofstream(file("bad.png")) << "no picture";
    Result r = run({"draw", a, "-o", file("q"), "-q", "--frame", "none"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = run({"-q", "draw", a, file("bad.png"), "-o", file("q"), "--frame", "none"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.png: "), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    r = run({"draw", a, "-o", file("v"), "-v", "--frame", "none"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.err.find("graphitorium-cli: " + a + ": drawn as \"" + file("v") + "/Graphitorium - a.png.jpg\" ("),
        std::string::npos)
        << r.err;
}

TEST_F(CliBatch, VersionAndHelpWorkAfterACommand) {
    const std::string version = std::string("graphitorium-cli ") + GR_VERSION + "\n";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"draw", "--version"},
                                                      {"filter", "a.png", "--version"},
                                                      {"styles", "--version"},
                                                      {"-q", "resources", "export", "--version"}}) {
        const Result r = run(arguments);
        EXPECT_EQ(r.status, 0) << arguments[0];
        EXPECT_EQ(r.out, version) << arguments[0];
    }
    EXPECT_EQ(run({"draw", "-o", "x", "--help"}).out.rfind("Usage: graphitorium-cli draw", 0), 0u);
    EXPECT_EQ(run({"draw", "--", "--version"}).status, 2) << "after -- it is an INPUT";
}

// One rule for every command: an existing output stays as it was, is reported as skipped, and the run
// counts as done (so that a batch run again only does what is missing); --overwrite replaces it.
TEST_F(CliBatch, EveryCommandSkipsAnExistingOutputAndCountsItDone) {
    const std::string input = photo("p.png");
    fs::create_directories(file("res"));
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    const std::vector<Case> cases = {
        {{"draw", input, "-o", file("d.png")}, file("d.png")},
        {{"filter", input, file("f.png"), "soften"}, file("f.png")},
        {{"resources", "export", file("res")}, file("res/ink0.bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        std::ofstream(c.output) << "mine";
        Result r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.output + ": exists; skipped (--overwrite replaces it)"), std::string::npos)
            << r.err;
        EXPECT_EQ(fileText(c.output), "mine");
        std::vector<std::string> overwrite = c.arguments;
        overwrite.push_back("--overwrite");
        r = run(overwrite);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(fileText(c.output), "mine");
    }
}

TEST_F(CliBatch, WrongUsesOfTheBatchOptionsWriteNothing) {
    const std::string a = photo("a.png");
    struct Case {
        std::vector<std::string> arguments;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {{"draw", "-", "-", "-o", file("x")}, "standard input (\"-\") can be read once"},
        {{"draw", "-", "--from", "-", "-o", file("x")}, "standard input (\"-\") can be read once"},
        {{"draw", a, a, "-o", "-"}, "-o - writes one drawing to standard output"},
        {{"draw", file("in"), "-o", "-"}, "the inputs hold 2 photos"},
        {{"draw", a, "-o", "-", "--report", "-"}, "would both write to standard output"},
        {{"draw", a, "-o", "-", "--output-name", "{stem}"}, "-o - writes one drawing"},
        {{"draw", "-o", file("x"), "--from"}, "needs a value"},
        {{"draw", a, "-o", file("x"), "--report="}, "the --report file name is empty"},
        {{"draw", a, "-o", file("x"), "-r=1"}, "unknown option"},
        {{"draw", file("in"), "-o", file("x.jpg")}, "a picture file's name, but the photos of a directory"},
    };
    photo("in/one.png");
    photo("in/two.png");
    for (const Case& c : cases) {
        const Result r = run(c.arguments);
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(file("x")));
    EXPECT_FALSE(fs::exists(file("x.jpg")));
}

// A process of the tool whose standard input the test holds, to look at it while it waits there.
struct Waiting {
    pid_t pid = 0;
    int input = -1;
};

Waiting startWaitingForInput(const std::vector<std::string>& command, const fs::path& folder) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const std::string err = (folder / "waiting-stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = command;
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Waiting waiting;
    const int spawned = posix_spawn(&waiting.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        ::close(pipeEnds[1]);
        return {};
    }
    waiting.input = pipeEnds[1];
    return waiting;
}

int threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

// The tool draws a photo, then waits for the second on standard input: its threads are counted then.
int threadsWhileDrawing(const std::vector<std::string>& prefix, const std::vector<std::string>& options,
                        const std::string& photo, const fs::path& folder, const std::string& out) {
    std::vector<std::string> command = prefix;
    command.insert(command.end(),
                   {GR_CLI_PATH, "draw", photo, "-", "-o", out, "--style", "ink", "--overwrite"});
    command.insert(command.end(), options.begin(), options.end());
    const Waiting waiting = startWaitingForInput(command, folder);
    if (waiting.pid <= 0) return -1;
    // The first drawing written: the second photo is being read from the pipe the test holds.
    const fs::path first = fs::path(out) / ("Graphitorium - " + fs::path(photo).filename().string() + ".jpg");
    for (int looks = 0; !fs::exists(first) && looks < 120000; ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int threads = threadsOf(waiting.pid);
    ::close(waiting.input);  // no photo: the second one fails, and the tool ends
    int status = 0;
    while (::waitpid(waiting.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return threads;
}

// On one allowed processor (taskset -c 0) the defaults make no more threads than --jobs 1 --threads 1:
// the count comes from the process's affinity, not the machine's cores.
TEST_F(CliBatch, OnOneAllowedProcessorTheDefaultsAreOneJobOnOneThread) {
    const std::string input = photo("big.png", 600, 400, 5);
    const std::vector<std::string> taskset = {"/usr/bin/taskset", "-c", "0"};
    const int defaults = threadsWhileDrawing(taskset, {}, input, folder(), file("a"));
    const int explicitOne =
        threadsWhileDrawing(taskset, {"--jobs", "1", "--threads", "1"}, input, folder(), file("b"));
    // The measure sees threads where there are some: three engine threads on the same processor.
    const int three =
        threadsWhileDrawing(taskset, {"--jobs", "1", "--threads", "3"}, input, folder(), file("c"));
    EXPECT_EQ(explicitOne, 1);
    EXPECT_EQ(defaults, explicitOne);
    EXPECT_GT(three, explicitOne);
}

// On a terminal the progress line is cleared before the summary, and not drawn again after it, so
// that the shell's prompt comes on a line of its own.
TEST_F(CliBatch, OnATerminalTheSummaryIsTheLastLine) {
    const std::string a = photo("a.png");
    const std::string b = photo("b.png", 30, 20, 2);
    const Result r = test::runProgram(
        "/usr/bin/script",
        {"-qec", quoted(GR_CLI_PATH) + " draw " + quoted(a) + " " + quoted(b) + " -o " + quoted(file("t")),
         "/dev/null"},
        folder());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string summary = "graphitorium-cli: 2 drawn\r\n";
    ASSERT_NE(r.out.find("Drawing: "), std::string::npos) << "a terminal shows progress: " << r.out;
    ASSERT_GE(r.out.size(), summary.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - summary.size()), summary) << r.out;
}

}  // namespace
}  // namespace gr
