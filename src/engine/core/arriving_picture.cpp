/*
 * Holds a picture together with the thread that fills it and the row count that readers wait on.
 * The filling thread reports rows through the shared State, await blocks on them, and takeWhole
 * waits for the last row, joins and moves the picture out.
 */
#include "engine/core/arriving_picture.h"

#include <exception>
#include <thread>
#include <utility>

namespace gr {

struct ArrivingPicture::State {
    Bitmap picture;
    RowsArriving rows;
    std::thread filling;  // last: joined before the picture goes

    ~State() {
        if (filling.joinable()) filling.join();
    }
};

ArrivingPicture::ArrivingPicture() : state_(std::make_unique<State>()) {}

ArrivingPicture::ArrivingPicture(Bitmap whole) : state_(std::make_unique<State>()) {
    state_->picture = std::move(whole);
    state_->rows.arrived(state_->picture.height());
}

ArrivingPicture::ArrivingPicture(Bitmap picture, Fill fill) : state_(std::make_unique<State>()) {
    state_->picture = std::move(picture);
    // The thread keeps this pointer, not `this`: moving an ArrivingPicture hands over the
    // unique_ptr while the State stays at its address.
    State* state = state_.get();
    state->filling = std::thread([state, fill = std::move(fill)] {
        const ThreadActivityMeter::Working working;
        try {
            fill(state->picture, state->rows);
            state->rows.arrived(state->picture.height());
        } catch (...) {
            // An exception leaving the thread function would end the process, so it is stored for
            // await to rethrow.
            state->rows.failed(std::current_exception());
        }
    });
}

ArrivingPicture::~ArrivingPicture() = default;
ArrivingPicture::ArrivingPicture(ArrivingPicture&&) noexcept = default;
ArrivingPicture& ArrivingPicture::operator=(ArrivingPicture&&) noexcept = default;

int ArrivingPicture::width() const {
    return state_->picture.width();
}
int ArrivingPicture::height() const {
    return state_->picture.height();
}
bool ArrivingPicture::arriving() const {
    // Stays true after the filling has ended, until takeWhole joins the thread.
    return state_->filling.joinable();
}
Bitmap& ArrivingPicture::picture() {
    return state_->picture;
}
void ArrivingPicture::await(int rows) {
    state_->rows.await(rows);
}

Bitmap ArrivingPicture::takeWhole() {
    await(height());
    if (state_->filling.joinable()) state_->filling.join();
    return std::move(state_->picture);
}

}  // namespace gr
