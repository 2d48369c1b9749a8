#pragma once
// The text rasteriser as a module of its own, which graphitorium-cli loads only for a drawing with text.
// Every other run of the tool then starts without Qt's libraries, whose loading alone takes about 25 ms,
// a tenth of a quick drawing. The program links the rasteriser directly; both draw the same bytes.

namespace gr {
class TextRasteriser;
}

// The module's file name, and the one function it offers.
#if defined(_WIN32)
inline constexpr const char* kTextModuleFile = "graphitorium-text.dll";
#else
inline constexpr const char* kTextModuleFile = "libgraphitorium-text.so";
#endif
inline constexpr const char* kTextModuleStart = "graphitorium_text_start";

// Starts Qt's font machinery without a display (once) and sets *rasteriser to the rasteriser. Returns
// false, with *rasteriser unset, when face is neither installed nor the start font, which the rasteriser
// replaces with its fallback face.
using TextModuleStart = bool (*)(const char* face, const gr::TextRasteriser** rasteriser);
