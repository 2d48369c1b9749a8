#pragma once
// Plain transcriptions of the generic operations, pixel by pixel, written straight from their
// algorithms with a working copy where the algorithm has one. They are the oracle the optimized
// engine is compared with, and the building blocks of the style filters' transcriptions.

#include <cstdint>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/finishing/paper_texture.h"
#include "engine/geometry/geometry.h"

namespace gr::reference {

void Lighten(Bitmap& picture, int amount);
void AdjustSaturation(Bitmap& picture, int amount, const JobContext& job);
void PivotContrast(Bitmap& picture, int pivot, int amount);
void BlockContrast(Bitmap& picture, unsigned amount, const JobContext& job);

void BoxBlur3x3(Bitmap& picture);
void Soften3x3(Bitmap& picture);
void Sharpen3x3(Bitmap& picture);

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
void ResampleBilinear(const Bitmap& source, Bitmap& destination);
void RotateImage(const Bitmap& source, Bitmap& destination, int degrees, const JobContext& job);
RotatedSize RotatedImageSize(int width, int height, int degrees);

void ApplyPaperTexture(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant);

}  // namespace gr::reference
