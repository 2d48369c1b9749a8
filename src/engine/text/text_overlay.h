#pragma once
// A line of text on the drawing: where it goes (nine placements round the picture or its frame, or a
// free position), the plain preview drawn straight onto the result with the pixels under it saved and
// put back, and the final anti-aliased text, drawn at twice the size over a doubled copy of the
// background and averaged per 2 x 2 block.
//
// The engine does not rasterise glyphs: a TextRasteriser does (the GUI and the command-line tool share
// one built on Qt). Everything here is integer arithmetic over pictures, so the same rasteriser gives
// the same bytes on every route.

#include <string>

#include "engine/core/bitmap.h"
#include "engine/parameters/drawing_parameters.h"

namespace gr {

// A font as the text settings hold it. The size is in points at 96 dots per inch, as the font dialog
// shows it; a rasteriser draws it MulDiv(size, 96, 72) pixels high.
struct TextFont {
    std::string face = "Tahoma";
    int size = 15;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // Italic and no other style: the right-hand placements then measure the text with a trailing
    // blank, so the slanted last letter keeps clear of the edge.
    bool italicOnly() const { return italic && !bold && !underline && !strikeOut; }
    bool operator==(const TextFont&) const = default;
};

// The placement list's entries.
enum TTextPlacement : int {
    tpUserDefined = 0,
    tpTopLeft = 1,
    tpTopMiddle = 2,
    tpTopRight = 3,
    tpMiddleLeft = 4,
    tpCenter = 5,
    tpMiddleRight = 6,
    tpBottomLeft = 7,
    tpBottomMiddle = 8,
    tpBottomRight = 9,
};
inline constexpr int kTextPlacementCount = 10;

// The text window's settings: what the finishing pass writes after every drawing.
struct TextSettings {
    std::string text = "Graphitorium";  // UTF-8
    TextFont font;
    ColourValue colour = rgbColour(255, 255, 255);
    int placement = tpBottomRight;  // an index outside 0..9 leaves the position as it is, as 0 does
    // The x and y positions (the two scroll bars): the text's cell is drawn 1 pixel left of and 5 pixels
    // above them.
    int x = 0;
    int y = 0;

    bool operator==(const TextSettings&) const = default;
};

// Glyphs onto pictures. Implementations must be deterministic: the same font, text and picture give
// the same pixels every time and on every thread.
class TextRasteriser {
  public:
    virtual ~TextRasteriser() = default;
    // TextWidth: the advance of the whole text, 0 for the empty text.
    virtual int textWidth(const TextFont& font, const std::string& text) const = 0;
    // TextHeight: the height of the font's cell (ascent and descent), whatever the text.
    virtual int textHeight(const TextFont& font, const std::string& text) const = 0;
    // Draws the text in the colour with its cell's top-left corner at (x, y), with no background box
    // and without smoothing (every pixel is either left alone or takes the colour); what falls outside
    // the picture is clipped.
    virtual void drawText(Bitmap& picture, int x, int y, const TextFont& font, ColourValue colour,
                          const std::string& text) const = 0;
    // How far beyond the text's box (TextWidth by TextHeight from (x, y)) drawText may write, on any
    // side: slanted letters, accents above the cell, tails below it.
    virtual int overhang(const TextFont& font) const = 0;
};

struct TextPosition {
    int x = 0;
    int y = 0;
    bool operator==(const TextPosition&) const = default;
};

// The measures SetPos works with: tw = TextWidth(T), th = TextHeight(T), and tr = TextWidth(T followed
// by one blank) for an italic-only font, else tw.
struct TextMeasures {
    int tw = 0;
    int th = 0;
    int tr = 0;
};
TextMeasures measureText(const TextSettings& settings, const TextRasteriser& rasteriser);

// SetPos: the position for a placement on a result of resultWidth x resultHeight framed round a source
// of sourceWidth x sourceHeight (the frame's border on each side is half the difference). Placement 0
// (and any index outside 1..9) gives current back. The result is not clamped: the scroll bars do that.
TextPosition placeText(int placement, TextPosition current, int resultWidth, int resultHeight,
                       int sourceWidth, int sourceHeight, const TextMeasures& measures);
// What a scroll bar running 0..maximum makes of a position.
TextPosition clampTextPosition(TextPosition position, int maximumX, int maximumY);

// The top-left corner of the drawn text for a position: (x - 1, y - 5).
TextPosition textCorner(TextPosition position);

// WriteAntiAlias: the text s in the font and colour, anti-aliased, with its top-left corner at (x, y)
// of canvas. Touches only the box of TextWidth(s) + 10 by TextHeight(s) pixels there, clipped to the
// canvas; where no glyph falls the canvas keeps its bytes.
void WriteAntiAlias(Bitmap& canvas, int x, int y, const std::string& s, const TextFont& font,
                    ColourValue colour, const TextRasteriser& rasteriser);

// The averaging step of WriteAntiAlias on its own: every pixel of small becomes the truncated average
// of the 2 x 2 block of large at twice its coordinates. large must be at least twice small's size.
void averageBlocks(const Bitmap& large, Bitmap& small);

// The preview on the result picture: the saved background (TextBackground), the corner it was taken
// at (TextX, TextY) and whether the preview text is on the picture (TextShown).
class TextPreview {
  public:
    bool shown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }
    TextPosition corner() const { return corner_; }
    // The top-left corner of the saved background on the result.
    TextPosition origin() const { return origin_; }
    const Bitmap& background() const { return background_; }

    // Sets the corner from the position and copies the result's pixels under the text into the
    // background: the box of TextWidth(T + blank) + 50 by TextHeight(T + blank) + 20 from the corner,
    // widened by the rasteriser's overhang, so that letters reaching out of their cell leave no trace
    // when erased. Clipped: what lies outside the result is never read or written back.
    void saveBackground(const Bitmap& result, const TextSettings& settings, TextPosition position,
                        const TextRasteriser& rasteriser);
    // EraseText: puts the saved background back at the corner, clipped to the result.
    void erase(Bitmap& result) const;
    // WriteText: saveBackground, then the plain text T at the corner.
    void write(Bitmap& result, const TextSettings& settings, TextPosition position,
               const TextRasteriser& rasteriser);
    // The box of the result picture the preview covers (for redrawing the screen), clipped to it.
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Box box(const Bitmap& result) const;

  private:
    Bitmap background_;
    TextPosition corner_;
    TextPosition origin_;
    bool shown_ = false;
};

// The text step of the finishing pass, as the text window runs it without showing itself: the
// positions are brought into the new result's range (the scroll bars' maxima become its width and
// height), placed for the settings' placement, and the final text T followed by a blank is written
// anti-aliased at the corner. settings.x and settings.y receive the positions used.
void ApplyTextOverlay(Bitmap& result, int sourceWidth, int sourceHeight, TextSettings& settings,
                      const TextRasteriser& rasteriser);

}  // namespace gr
