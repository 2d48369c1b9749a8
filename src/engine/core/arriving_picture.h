#pragma once
// A picture whose rows come in from the top while other work reads them: a photo decoded on a thread
// of its own beside the drawing that starts on its first rows, so that the decoder, the drawing and
// the encoder of the finished rows run at once instead of one after the other.

#include <functional>
#include <memory>

#include "engine/core/bitmap.h"
#include "engine/core/parallel.h"

namespace gr {

class ArrivingPicture {
  public:
    // Writes the picture's rows from the top, telling `rows` how far it has got; throws when it fails.
    using Fill = std::function<void(Bitmap& picture, RowsArriving& rows)>;

    ArrivingPicture();
    // A picture whose rows are all there.
    explicit ArrivingPicture(Bitmap whole);
    // Starts fill on a thread of its own (never the engine's pool, whose threads may all be waiting
    // for these rows). picture has its final size; its rows are read only once awaited.
    ArrivingPicture(Bitmap picture, Fill fill);
    // Waits for the filling thread.
    ~ArrivingPicture();
    ArrivingPicture(ArrivingPicture&&) noexcept;
    ArrivingPicture& operator=(ArrivingPicture&&) noexcept;

    int width() const;
    int height() const;
    // Whether rows may still be coming.
    bool arriving() const;
    // The picture, of which only the rows awaited are to be read. Its memory stays in place until
    // this object goes (or takeWhole).
    Bitmap& picture();
    // Until rows [0, rows) are there; rethrows the filling thread's failure when they never will be.
    void await(int rows);
    // The whole picture, once every row is there (rethrowing as await does).
    Bitmap takeWhole();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace gr
