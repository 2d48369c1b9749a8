#pragma once
// draw --report FILE: one JSON object a line for every photo, in the photos' order, so that a pipeline
// knows which photos to retry without reading the messages:
//   {"input":"a.jpg","output":"out/Graphitorium - a.jpg","status":"drawn","reason":"","seconds":0.412}
// status is "drawn", "skipped" or "failed"; reason says why a photo was skipped or failed. A name that
// is not UTF-8 is shown with U+FFFD for each odd byte and given exactly, as hexadecimal bytes, in
// "input_hex" or "output_hex", so that every line is strict JSON and every photo can be named again.
// The file is
// appended to (runs side by side may share it: each line goes in one write), and each line is
// written out, not kept in a buffer, before the next photo is reported: a run that is stopped leaves
// the lines of the photos it finished.

#include <string>

namespace gr::cli {

class RunRecord {
  public:
    // Opens the file ("-": standard output); throws PictureFileError naming it when it cannot be.
    explicit RunRecord(const std::string& file);
    ~RunRecord();
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // Throws PictureFileError when the line cannot be written.
    void add(const std::string& input, const std::string& output, const char* status,
             const std::string& reason, double seconds);

  private:
    std::string file_;
    int fd_ = -1;
    bool owned_ = false;
};

// A JSON string's contents for text of any bytes: UTF-8 passes, control characters are escaped, and
// a byte that is no part of valid UTF-8 becomes U+FFFD.
std::string jsonText(const std::string& text);
// Whether text is valid UTF-8.
bool isUtf8(const std::string& text);

}  // namespace gr::cli
