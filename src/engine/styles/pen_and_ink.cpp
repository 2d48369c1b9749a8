// The pen-and-ink filter: nine grey levels, each flat area filled with its ink tile laid on the picture's
// own grid (so areas of one level join seamlessly), grey ink lines where a pixel differs sharply from
// its upper or left neighbour. No random numbers: every destination row depends only on two source
// rows, so rows are drawn in parallel while progress and cancel keep the row-by-row order.
//
// Plain transcription: reference::PenAndInkFilter in tests/reference/styles_reference_pencil_ink.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "engine/core/gated_bands.h"
#include "engine/finishing/paper_texture.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/styles/style_filters.h"

namespace gr {

namespace {

constexpr int kTiles = 9;

struct InkTables {
    std::array<std::uint8_t, 766> level;  // channel sum -> ((sum div 3) div 25), 0..10
    std::array<std::uint8_t, 256> tile;   // tile byte -> clamp(t + 2 * darken - 255)
    int edgeBase = 0;                     // 255 - edge intensity
};

void drawRow(const Bitmap& source, Bitmap& destination, const std::array<Bitmap, kTiles>& tiles, int y,
             int edgeThreshold, const InkTables& tables) {
    const int width = source.width();
    const int tileWidth = tiles[0].width();
    const int tileY = y % tiles[0].height();
    std::array<const std::uint8_t*, kTiles> tileRows{};
    for (int k = 0; k < kTiles; ++k)
        tileRows[static_cast<std::size_t>(k)] = tiles[static_cast<std::size_t>(k)].row(tileY);

    const std::uint8_t* current = source.row(y);
    const std::uint8_t* above = source.row(y - 1);
    std::uint8_t* out = destination.row(y);
    int tileX = 1 % tileWidth;
    for (int x = 1; x < width; ++x) {
        const std::uint8_t* c = current + 3 * x;
        const std::uint8_t* l = c - 3;
        const std::uint8_t* t = above + 3 * x;
        const int level = tables.level[static_cast<std::size_t>(c[0] + c[1] + c[2])];
        const int dTop = std::abs(t[2] - c[2]) + std::abs(t[1] - c[1]) + std::abs(t[0] - c[0]);
        const int dLeft = std::abs(l[2] - c[2]) + std::abs(l[1] - c[1]) + std::abs(l[0] - c[0]);
        std::uint8_t* o = out + 3 * x;
        if (dTop > edgeThreshold || dLeft > edgeThreshold) {
            o[0] = o[1] = o[2] = clampByte(level - (dTop + dLeft) + tables.edgeBase);
        } else if (level <= 8) {
            const std::uint8_t* ink = tileRows[static_cast<std::size_t>(level)] + 3 * tileX;
            o[0] = tables.tile[ink[0]];
            o[1] = tables.tile[ink[1]];
            o[2] = tables.tile[ink[2]];
        }  // flat and lighter than the ninth level (grey 225 and above): stays white
        if (++tileX == tileWidth) tileX = 0;
    }
}

// The environment's ink tiles, checked; the tables from the sliders as their ranges hold them, so that
// no value from outside the window overflows.
const std::array<Bitmap, kTiles>& checkedTiles(const StyleEnvironment& env) {
    if (env.inkTiles == nullptr) throw std::invalid_argument("PenAndInkFilter: no ink tiles");
    const std::array<Bitmap, kTiles>& tiles = *env.inkTiles;
    for (const Bitmap& tile : tiles) {
        if (tile.empty() || tile.width() != tiles[0].width() || tile.height() != tiles[0].height()) {
            throw std::invalid_argument("PenAndInkFilter: the nine ink tiles must share one size");
        }
    }
    if (env.parameters.AddTexture && env.paperTexture == nullptr) {
        throw std::invalid_argument("PenAndInkFilter: no paper texture");
    }
    return tiles;
}

InkTables inkTables(const TDrawingParameters& parameters) {
    const int edgeIntensity = clampToSlider(dsPenAndInk, SliderRow::TrackBar2, parameters.TrackBar2);
    const int darken = clampToSlider(dsPenAndInk, SliderRow::TrackBar3, parameters.TrackBar3);
    InkTables tables;
    for (int sum = 0; sum < 766; ++sum)
        tables.level[static_cast<std::size_t>(sum)] = static_cast<std::uint8_t>(sum / 3 / 25);
    // 2 x darken - 255: -1 at 127 and +1 at 128, there is no neutral position.
    for (int t = 0; t < 256; ++t)
        tables.tile[static_cast<std::size_t>(t)] = clampByte(t + 2 * darken - 255);
    tables.edgeBase = 255 - edgeIntensity;
    return tables;
}

int edgeThresholdOf(const TDrawingParameters& parameters) {
    return clampToSlider(dsPenAndInk, SliderRow::TrackBar1, parameters.TrackBar1);
}

// The steps of the filter with their amounts, for both routes.
constexpr int kInkLighten = 10;
constexpr int kInkSaturation = 25;

}  // namespace

void PenAndInkFilter(Bitmap& source, Bitmap& destination, const StyleEnvironment& env, JobContext& job) {
    const std::array<Bitmap, kTiles>& tiles = checkedTiles(env);
    const TDrawingParameters& parameters = env.parameters;
    const int width = source.width();
    const int height = source.height();
    const int edgeThreshold = edgeThresholdOf(parameters);
    const InkTables tables = inkTables(parameters);

    // Outside preview mode every whole-picture step looks at the cancel flag between bands of rows: on a
    // large photo each takes far too long to wait for. A cancel in them leaves the drawing unfinished,
    // for a caller that discards it.
    const JobContext* polling = job.unlessPreview();
    const auto stopped = [polling] { return polling && polling->cancelRequested(); };

    // A destination that already has the size is whitened in place, sparing a fresh picture's page faults.
    if (destination.width() == width && destination.height() == height) {
        whitenUntilCancel(destination, polling);
        if (stopped()) return;
    } else {
        destination.reset(width, height);
    }

    BoxBlur3x3(source, polling);
    if (stopped()) return;
    Lighten(source, kInkLighten, polling);
    if (stopped()) return;
    AdjustSaturation(source, kInkSaturation, job);

    // Progress and the cancel poll run row by row in order; the rows they let through are drawn in
    // parallel, band by band, so a cancel leaves exactly what a row-by-row run would.
    const int rows = std::max(0, height - 1);  // rows 1 .. H - 1
    const int drawn = runGatedBands(
        rows, gatedBandUnits(width),
        [&](int i) {
            job.reportProgress(i, height - 2, 1, 1);
            return !job.keepAliveAndCheckCancel();
        },
        [&](int begin, int end, bool) {
            for (int i = begin; i < end; ++i)
                drawRow(source, destination, tiles, i + 1, edgeThreshold, tables);
        });
    if (drawn < rows) return;  // cancelled: rows below stay white; no softening, no texture

    if (parameters.SoftenEdges) Soften3x3(destination, polling);
    if (stopped()) return;
    if (parameters.AddTexture) {
        ApplyPaperTexture(destination, *env.paperTexture, inkTextureStrengthValue(parameters.TextureStrength),
                          TextureIndex::Full, polling);
    }
}

namespace {

// Rows go through the filter's steps in order, each as far as the step after it needs: the photo's rows
// blurred (one row below), lightened and saturated; the ink rows (each reads its row of the prepared
// photo and the one above); the ink softened (one row below) and the paper laid.
class PenAndInkRows final : public DrawingFromTheTop {
  public:
    PenAndInkRows(ArrivingPicture& photo, const StyleEnvironment& env)
        : photo_(&photo),
          tiles_(&checkedTiles(env)),
          tables_(inkTables(env.parameters)),
          edgeThreshold_(edgeThresholdOf(env.parameters)),
          ink_(photo.width(), photo.height(), Bitmap::FilledFromTheTop{}),
          blur_(photo.picture(), Filter3x3FromTheTop::Kind::BoxBlur) {
        ink_.releaseRowsAbove(ink_.height());  // memory a picture before it left: it comes in again as drawn
        if (env.parameters.SoftenEdges) soften_.emplace(ink_, Filter3x3FromTheTop::Kind::Soften);
        if (env.parameters.AddTexture) {
            texture_ = env.paperTexture;
            strength_ = inkTextureStrengthValue(env.parameters.TextureStrength);
        }
    }
    const Bitmap& picture() const override { return ink_; }
    void drawUpTo(int end) override {
        const int height = ink_.height();
        end = std::min(end, height);
        if (end <= done_) return;
        // The ink rows the softening reads, one below the last; each ink row reads its prepared photo
        // row, which the blur makes from the photo's row below it.
        const int inkEnd = std::min(height, end + (soften_ ? 1 : 0));
        prepareUpTo(inkEnd);
        // White first, row by row as they are drawn, so that the drawing's memory comes in as it goes
        // (and goes back once written out): rows 0 and column 0 stay white, and so do flat pixels
        // lighter than the ninth level.
        for (int y = inked_; y < inkEnd; ++y)
            std::memset(ink_.row(y), 255, ink_.stride());
        const int first = std::max(1, inked_);
        parallelFor(
            inkEnd - first,
            [&](int begin, int stop) {
                for (int y = first + begin; y < first + stop; ++y)
                    drawRow(photo_->picture(), ink_, *tiles_, y, edgeThreshold_, tables_);
            },
            std::max(1, (1 << 16) / (3 * std::max(1, ink_.width()))));
        inked_ = std::max(inked_, inkEnd);
        if (soften_) soften_->advance(end);
        if (texture_) ApplyPaperTextureRows(ink_, *texture_, strength_, TextureIndex::Full, done_, end);
        done_ = end;
    }
    void doneWith(int end) override {
        ink_.releaseRowsAbove(std::min(end, done_));
        // The next ink row reads the prepared row above it; the blur keeps its own copy of the last row
        // it blurred.
        photo_->picture().releaseRowsAbove(std::min(prepared_, inked_) - 1);
    }

  private:
    void prepareUpTo(int end) {
        Bitmap& photo = photo_->picture();
        if (end <= prepared_) return;
        photo_->await(std::min(photo.height(), end + 1));
        blur_.advance(end);
        LightenRows(photo, kInkLighten, prepared_, end);
        AdjustSaturationRows(photo, kInkSaturation, prepared_, end);
        prepared_ = end;
    }

    ArrivingPicture* photo_;
    const std::array<Bitmap, kTiles>* tiles_;
    InkTables tables_;
    int edgeThreshold_;
    Bitmap ink_;  // white where no ink is drawn: row 0, column 0 and the lightest flat pixels
    Filter3x3FromTheTop blur_;
    std::optional<Filter3x3FromTheTop> soften_;
    const Bitmap* texture_ = nullptr;
    int strength_ = 0;
    int prepared_ = 0, inked_ = 0, done_ = 0;
};

}  // namespace

std::unique_ptr<DrawingFromTheTop> PenAndInkFromTheTop(ArrivingPicture& photo, const StyleEnvironment& env) {
    return std::make_unique<PenAndInkRows>(photo, env);
}

}  // namespace gr
